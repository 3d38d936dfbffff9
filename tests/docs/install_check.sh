#!/bin/sh
# cmake --install into a staging folder installs exactly the files of FILE_LIST (the programs,
# the man page, the format documents, copyright and changelog), and the installed program
# answers /h.
#   install_check.sh BUILD_DIR SANDBOX CMAKE FILE_LIST
set -eu
build=$1 sandbox=$2 cmake=$3 files=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

"$cmake" --install "$build" --prefix "$stage/usr" >/dev/null
(cd "$stage" && find . -type f | sort) >"$work/files"
sed 's|^|./usr/|' "$files" | sort >"$work/expected"
diff -u "$work/expected" "$work/files"
[ -x "$stage/usr/bin/fchba-update" ] || { echo "the installed program is not executable"; exit 1; }

# The program creates its log folder even for /h, so it runs where /var is private.
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace to run the installed program"; exit 77; }
sh "$(dirname "$0")/usage_check.sh" "$sandbox" "$stage/usr/bin/fchba-update"
