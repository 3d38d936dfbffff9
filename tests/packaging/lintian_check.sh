#!/bin/sh
# lintian finds no error and no warning in the .deb and its debug symbols package, apart from
# the tags that ALLOWED_TAGS lists with their reasons, and none of the info-level tags that say
# the package carries what it does not need.
#   lintian_check.sh PACKAGES_DIR ALLOWED_TAGS
set -eu
dir=$1 allowed=$2
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (scripts/install-deps installs it)"; exit 77; }
set -- "$dir"/*.deb "$dir"/*.ddeb
[ -f "$1" ] || { echo "SKIP: no .deb was built (see packaging.packages)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out

# The tags decide here, so lintian fails only when it cannot check the packages. Its temporary
# files (an ELF index it does not remove) go into the work folder.
rc=0
TMPDIR=$work lintian --fail-on none --display-info --tag-display-limit 0 "$@" >"$out" 2>&1 || rc=$?
cat "$out"
[ "$rc" -eq 0 ] || { echo "lintian could not check the packages (exit $rc)"; exit 1; }
grep -v '^#' "$allowed" | sed '/^ *$/d' >"$out.tags"
bad=$(grep -E '^[EW]: ' "$out" | awk '{print $3}' | sort -u | grep -vxF -f "$out.tags" || true)
if [ -n "$bad" ]; then
  echo "lintian tags not allowed by $allowed:"
  echo "$bad"
  exit 1
fi
if grep -E '^I: .* binary-has-unneeded-section' "$out"; then
  echo "a program keeps a section it does not need"
  exit 1
fi
