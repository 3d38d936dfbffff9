#!/bin/sh
# cmake --install into a staging folder installs the program, its man page and the format
# documents, nothing else, and the installed program answers /h.
#   install_check.sh BUILD_DIR SANDBOX CMAKE
set -eu
build=$1 sandbox=$2 cmake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

"$cmake" --install "$build" --prefix "$stage/usr" >/dev/null
(cd "$stage" && find . -type f | sort) >"$work/files"
cat >"$work/expected" <<'FILES'
./usr/bin/fchba-update
./usr/share/doc/fchba-update/reference-file.md
./usr/share/doc/fchba-update/reference.xsd
./usr/share/doc/fchba-update/report.md
./usr/share/doc/fchba-update/report.xsd
./usr/share/man/man8/fchba-update.8
FILES
diff -u "$work/expected" "$work/files"
[ -x "$stage/usr/bin/fchba-update" ] || { echo "the installed program is not executable"; exit 1; }

# The program creates its log folder even for /h, so it runs where /var is private.
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace to run the installed program"; exit 77; }
sh "$(dirname "$0")/usage_check.sh" "$sandbox" "$stage/usr/bin/fchba-update"
