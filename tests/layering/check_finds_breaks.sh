#!/bin/sh
# The layering check over a tree with one break of each kind reports exactly those and fails.
set -u
here=$(dirname "$0")
found=$(sh "$here/layering_check.sh" "$here/fixtures/tree")
status=$?
[ "$status" -eq 1 ] || { echo "the check exited $status, not 1"; exit 1; }
printf '%s\n' "$found" | diff -u "$here/fixtures/expected.txt" -
