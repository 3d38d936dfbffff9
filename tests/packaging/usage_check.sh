#!/bin/sh
# The program at PROGRAM prints the usage for /h, exactly, and exits with 3.
#   usage_check.sh SANDBOX PROGRAM
set -eu
sandbox=$1 program=$2
out=$(mktemp)
trap 'rm -f "$out" "$out.expected"' EXIT
rc=0
"$sandbox" -- "$program" /h >"$out" || rc=$?
[ "$rc" -eq 3 ] || { echo "$program /h: exit code $rc, expected 3"; cat "$out"; exit 1; }
cat >"$out.expected" <<'USAGE'
QNXXXXXX.fwpak [options]
    options
    --------------------------
    /f = Force the installation
    /s = Execute silently
    /d [path] = Perform self-discovery and output to [path]
    /h = Show this usage
    The exit codes are explained in the manual page: man fchba-update
USAGE
diff -u "$out.expected" "$out"
