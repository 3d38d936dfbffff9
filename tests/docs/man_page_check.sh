#!/bin/sh
# The man page formats without a single warning.
#   man_page_check.sh PAGE
set -eu
page=$1
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
  printf '%s\n' "$text" | grep -q "^$section\$" || { echo "section $section is missing"; exit 1; }
done
