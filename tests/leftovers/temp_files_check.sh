#!/bin/sh
# Every test has DIR as its TMPDIR: after the suite it must be empty. Names what is left, then
# removes the folder, so that the run leaves nothing behind either way.
#   temp_files_check.sh DIR
set -u
dir=$1
left=$(find "$dir" -mindepth 1 -maxdepth 1 2>/dev/null)
rm -rf "$dir"
[ -z "$left" ] && exit 0
echo "left in the tests' temporary folder $dir:"
printf '  %s\n' $left
exit 1
