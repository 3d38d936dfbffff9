#!/bin/sh
# scripts/demo end to end on the programs of this build: four cases, each introduced by its
# line, ending with the exit codes of a report (3), a flash (1), a second flash that finds
# everything current (2) and a failing kit or tool (7), each with the one meaning of its code for
# that case and vendor; the failing tool's own line from the log comes before the meaning of 7,
# and the report of case 1 is kept in the build folder.
#   demo_check.sh SOURCE_DIR BUILD_DIR SANDBOX [VENDOR]     VENDOR: emulex (default), qlogic, brocade
set -eu
src=$1 build=$2 sandbox=$3 vendor=${4:-emulex}
program=fchba-update
[ "$vendor" = emulex ] || program=fchba-update-$vendor
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace for the demo"; exit 77; }
out=$(mktemp)
kept=$build/demo-$vendor-report.xml
rm -f "$kept"
trap 'rm -f "$out"' EXIT

rc=0
FCHBA_DEMO_BUILD=$build "$src/scripts/demo" "$vendor" >"$out" 2>&1 || rc=$?
fail() { cat "$out"; echo "$1"; exit 1; }
[ "$rc" -eq 0 ] || fail "scripts/demo exited with $rc"
cases=$(sed -n "s/^== \([0-9]\)\. .*: $program .*/\1/p" "$out" | tr '\n' ' ')
[ "$cases" = "1 2 3 4 " ] || fail "cases introduced: '$cases', expected 1 to 4"
codes=$(sed -n 's/^== exit code \([0-9]*\): ..*/\1/p' "$out" | tr '\n' ' ')
[ "$codes" = "3 1 2 7 " ] || fail "exit codes with a meaning: '$codes', expected 3 1 2 7"
grep -q "^NOTICE : No operation was done" "$out" || fail "the second flash did not find everything current"
if [ "$vendor" = emulex ]; then
  grep -q "^All updates failed\." "$out" || fail "the failing kit's result is missing"
else
  grep -q "^Flash complete \[7\]" "$out" || fail "the failing tool's result is missing"
fi

# Each meaning is the one of its case and vendor, not every meaning its code can have.
meanings=$(sed -n 's/^== exit code [0-9]*: //p' "$out")
printf '%s\n' "$meanings" | sed -n 1p | grep -q '^success: self-discovery done' || fail "case 1's meaning is not the report's"
if printf '%s\n' "$meanings" | grep -E 'usage|, or |could not be started'; then
  fail "a meaning lists more than its case"
fi
case $vendor in
  emulex) failing="Simulated Emulex flash kit: LPe12002-M8 firmware write failed" ;;
  qlogic) failing="Simulated QLogic flash tool: instance 0 QLE2562 image write failed" ;;
  brocade) failing="Simulated Brocade boot update: brocade-0 BR-825 boot image write failed" ;;
esac
[ "$(grep -B1 '^== exit code 7: ' "$out" | head -n1)" = "   $failing" ] ||
  fail "the failing tool's line does not come right before the meaning of case 4"
grep -q "<qv_rom_discovery" "$kept" 2>/dev/null || fail "the report is not kept as $kept"
grep -q "^== The whole report is kept as .*demo-$vendor-report.xml$" "$out" || fail "the demo does not say where the report is kept"
