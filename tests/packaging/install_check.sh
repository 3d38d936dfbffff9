#!/bin/sh
# cmake --install into a staging folder installs exactly the files of FILE_LIST (the programs,
# the man page, the format documents, copyright and changelog), every installed program has a
# man page and answers /h.
#   install_check.sh BUILD_DIR SANDBOX CMAKE FILE_LIST
set -eu
build=$1 sandbox=$2 cmake=$3 files=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

# DESTDIR, not a prefix: the log rotation file goes to /etc whatever the prefix.
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >/dev/null
(cd "$stage" && find . -type f | sort) >"$work/files"
sed 's|^|./|' "$files" | sort >"$work/expected"
diff -u "$work/expected" "$work/files"
# Every program is executable and has a man page, its own or a link to the shared one.
for program in "$stage"/usr/bin/*; do
  name=${program##*/}
  [ -x "$program" ] || { echo "the installed $name is not executable"; exit 1; }
  page=$stage/usr/share/man/man8/$name.8.gz
  [ -f "$page" ] || { echo "$name has no man page (share/man/man8/$name.8.gz)"; exit 1; }
done

# The programs create their log folder even for /h, so they run where /var is private.
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace to run the installed program"; exit 77; }
for program in "$stage"/usr/bin/*; do
  sh "$(dirname "$0")/usage_check.sh" "$sandbox" "$program"
done
