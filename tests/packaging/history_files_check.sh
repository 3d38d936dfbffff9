#!/bin/sh
# The run history beside the component log, as the .deb ships its rules: the log rotation
# renames /var/zrk/history.jsonl with the log (never a copy), and postrm keeps it on purge.
# Rotation and postrm run in the sandbox, where /var/zrk is a scratch folder.
#   history_files_check.sh PACKAGES_DIR SANDBOX
set -eu
dir=$1 sandbox=$2
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
deb=$(ls "$dir"/fchba-update_*.deb 2>/dev/null) || { echo "SKIP: no .deb was built (see packaging.packages)"; exit 77; }
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace for /var/zrk"; exit 77; }
command -v logrotate >/dev/null || { echo "SKIP: logrotate is not installed (scripts/install-deps installs it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
zrk=$work/zrk
mkdir "$zrk"

echo '{"exit_code":1}' >"$zrk/history.jsonl"
echo "run 1" >"$zrk/Component.log"
inode=$(stat -c %i "$zrk/history.jsonl")
"$sandbox" --zrk "$zrk" -- logrotate -f -s "$work/state" "$work/root/etc/logrotate.d/fchba-update" \
  >"$work/rotate.out" 2>&1 || { cat "$work/rotate.out"; echo "logrotate failed"; exit 1; }
[ "$(stat -c %i "$zrk/history.jsonl.1")" = "$inode" ] || { ls -l "$zrk"; echo "the history was not renamed"; exit 1; }
[ "$(cat "$zrk/history.jsonl.1")" = '{"exit_code":1}' ] || { echo "the rotated history lost its line"; exit 1; }
[ "$(stat -c '%s %a %U' "$zrk/history.jsonl")" = "0 644 root" ] || { echo "new history: $(stat -c '%s %a %U' "$zrk/history.jsonl")"; exit 1; }
[ -f "$zrk/Component.log.1" ] || { echo "the log was not rotated with it"; exit 1; }

rm -f "$zrk"/*
echo '{"exit_code":1}' >"$zrk/history.jsonl"; : >"$zrk/fchba-update.lock"
out=$("$sandbox" --zrk "$zrk" -- sh -c '"$0" purge 2>&1; ls -A /var/zrk | tr "\n" " "' "$work/control/postrm")
[ "$out" = "history.jsonl " ] || { echo "postrm purge: $out"; exit 1; }
