#!/bin/sh
# Builds the packages with cpack into OUT_DIR for the package checks, which skip when the
# package they check was not built. Sanitizer builds are not packaged: what ships is the
# normal build.
#   packages_build.sh BUILD_DIR OUT_DIR SANITIZE(ON|OFF)
set -eu
build=$1 out=$2 sanitize=$3
rm -rf "$out"
case "$sanitize" in ON | on | TRUE | true | 1)
  echo "SKIP: a sanitizer build is not packaged; the normal build's packages are checked"
  exit 77
  ;;
esac
command -v cpack >/dev/null || { echo "SKIP: cpack is not installed"; exit 77; }
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
ls "$out"
