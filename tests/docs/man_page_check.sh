#!/bin/sh
# The man page formats without a single warning, has its sections, names the folder of the
# installed documents and each document the packages put there (FILE_LIST: what they hold),
# and its examples use no tool that the packages do not bring.
#   man_page_check.sh PAGE FILE_LIST
set -eu
page=$1 files=$2
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
  printf '%s\n' "$text" | grep -q "^$section\$" || { echo "section $section is missing"; exit 1; }
done
# Unhyphenated, so that names broken across lines are found.
flat=$(groff -man -Tascii -P-cbou -rHY=0 "$page" 2>/dev/null | tr -s ' \n' '  ')
doc=usr/share/doc/fchba-update/
printf '%s\n' "$flat" | grep -qF "/$doc" || { echo "the page does not name /$doc"; exit 1; }
for name in $(sed -n "s|^$doc||p" "$files"); do
  case $name in changelog.gz | copyright) continue ;; esac
  printf '%s\n' "$flat" | grep -qF "$name" || { echo "the page does not name $name, which the packages install"; exit 1; }
done
# xmllint is no dependency of the packages: an example with it fails where it is missing.
examples=$(printf '%s\n' "$text" | sed -n '/^EXAMPLES$/,/^[A-Z][A-Z ]*$/p' | sed 1d)
if printf '%s\n' "$examples" | grep -n 'xmllint'; then
  echo "an example needs xmllint, which the packages do not depend on"
  exit 1
fi
