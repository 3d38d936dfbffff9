#!/bin/sh
# Every program in the .deb is hardened: hardening-check passes (PIE, stack protector,
# fortified functions, full RELRO, immediate binding), and the debug symbols show every
# compilation unit built optimised with stack clash and control-flow protection.
# Control-flow protection is checked in the debug symbols, not by hardening-check: the linker
# marks a binary only when every object in it is marked, and Debian 12's C start files are
# not, so no program built there carries the mark (Debian's own neither).
#   hardening_check.sh PACKAGES_DIR
set -eu
dir=$1
command -v hardening-check >/dev/null || { echo "SKIP: hardening-check is not installed (devscripts)"; exit 77; }
deb=$(ls "$dir"/fchba-update_*.deb 2>/dev/null) || { echo "SKIP: no .deb was built (see packaging.packages)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$(ls "$dir"/fchba-update-dbgsym_*.ddeb)" "$work/dbgsym"

for program in "$work"/root/usr/bin/*; do
  hardening-check --nocfprotection "$program"
done
find "$work/dbgsym" -name '*.debug' -type f | while read -r debug; do
  readelf --debug-dump=info "$debug" | sed -n 's/.*DW_AT_producer.*: \(GNU .*\)/\1/p' | sort -u >"$work/producers"
  [ -s "$work/producers" ] || { echo "$debug names no compiler"; exit 1; }
  for flag in '-O[1-3s]' -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
    if grep -v -e " $flag\\b" "$work/producers"; then
      echo "compiled without $flag (above)"
      exit 1
    fi
  done
done
