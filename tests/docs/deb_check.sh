#!/bin/sh
# CPack builds the .deb: its Depends name every runtime need, it holds the program and the man
# page under /usr, and the program unpacked from it answers /h.
#   deb_check.sh BUILD_DIR SANDBOX
set -eu
build=$1 sandbox=$2
command -v cpack >/dev/null || { echo "SKIP: cpack is not installed"; exit 77; }
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/fchba-update_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libxml2 unzip dash coreutils findutils grep libc6; do
  printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -qx "$need" ||
    { echo "Depends lacks $need"; exit 1; }
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/fchba-update ./usr/share/man/man8/fchba-update.8; do
  grep -qx "$path" "$work/contents" || { echo "the package lacks $path"; cat "$work/contents"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace to run the packaged program"; exit 77; }
sh "$(dirname "$0")/usage_check.sh" "$sandbox" "$work/root/usr/bin/fchba-update"
