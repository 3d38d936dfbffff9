#!/bin/sh
# A report the program writes, in a package folder made of the example of reference-file.md
# and the simulated kit: valid against the schema, and the same as the example in report.md.
#   report_check.sh DOCS_DIR PROGRAM SANDBOX KIT_ZIP
set -eu
docs=$1 program=$2 sandbox=$3 kit=$4
command -v xmllint >/dev/null || { echo "SKIP: xmllint is not installed (libxml2-utils)"; exit 77; }
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace for the program's /var/zrk"; exit 77; }
pkg=$(mktemp -d)
trap 'rm -rf "$pkg"' EXIT

sed -n '/^```xml$/,/^```$/p' "$docs/reference-file.md" | sed '1d;$d' >"$pkg/reference.xml"
sed -n '/^```xml$/,/^```$/p' "$docs/report.md" | sed '1d;$d' >"$pkg/expected.xml"
cp "$kit" "$pkg/"
mkdir "$pkg/elxflash-sim" "$pkg/zrk"
cat >"$pkg/elxflash-sim/query" <<'LINES'
HBA=LPe12002-M8,PCI ID=F100,VID=10DF,SSID=F100,SVID=10DF,Firmware=US2.01A10,Boot Code=UB5.12a2
HBA=LPe16002-M6,PCI ID=E200,VID=10DF,SSID=E20C,SVID=10DF,Firmware=14.4.731.21,Boot Code=UB11.2a5
HBA=LPe11002-M4,PCI ID=FE00,VID=10DF,SSID=FE00,SVID=10DF,Firmware=US2.82A4,Boot Code=UB5.03a0
LINES

rc=0
(cd "$pkg" && "$sandbox" --zrk "$pkg/zrk" -- "$program" /s /d report.xml) || rc=$?
[ "$rc" -eq 3 ] || { echo "exit code $rc, expected 3"; cat "$pkg/zrk/Component.log"; exit 1; }
[ -f "$pkg/report.xml" ] || { echo "no report written"; cat "$pkg/zrk/Component.log"; exit 1; }
xmllint --noout --schema "$docs/report.xsd" "$pkg/report.xml"
diff -u "$pkg/expected.xml" "$pkg/report.xml" || {
  echo "the example in report.md is not what the program writes"
  exit 1
}
