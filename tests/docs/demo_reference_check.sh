#!/bin/sh
# The demo packages' reference files and the example of reference-file.md against the schema.
#   demo_reference_check.sh DOCS_DIR DEMO_REFERENCE...
set -eu
docs=$1
shift
command -v xmllint >/dev/null || { echo "SKIP: xmllint is not installed (libxml2-utils)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -n '/^```xml$/,/^```$/p' "$docs/reference-file.md" | sed '1d;$d' >"$work/example.xml"
[ -s "$work/example.xml" ] || { echo "reference-file.md has no xml example"; exit 1; }
xmllint --noout --schema "$docs/reference.xsd" "$work/example.xml"

for demo in "$@"; do
  if [ ! -f "$demo" ]; then
    echo "SKIP: $demo is missing, so the demo package's reference file cannot be checked"
    exit 77
  fi
  xmllint --noout --schema "$docs/reference.xsd" "$demo"
done
