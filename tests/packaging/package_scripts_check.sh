#!/bin/sh
# What the .deb installs beside the programs, taken from the package: bash completion offers
# exactly the option words (and file names after /d); the log rotation renames the log, keeps
# its history and leaves it alone while a run holds the lock; postrm keeps the log on purge and
# removes the lock and the empty folder only while no run holds the lock. The RPM carries the
# same files and the same script (rpm_check.sh). Rotation and postrm run in the sandbox, where
# /var/zrk is a scratch folder.
#   package_scripts_check.sh PACKAGES_DIR SANDBOX
set -eu
dir=$1 sandbox=$2
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
deb=$(ls "$dir"/fchba-update_*.deb 2>/dev/null) || { echo "SKIP: no .deb was built (see packaging.packages)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/logrotate.d/fchba-update "$work/control/conffiles" || { echo "the rotation file is not a conffile"; exit 1; }

# Completion: the words offered for the word being typed (COMP_CWORD is its index).
for name in fchba-update fchba-update-qlogic fchba-update-brocade; do
  [ -f "$work/root/usr/share/bash-completion/completions/$name" ] || { echo "no completion for $name"; exit 1; }
done
mkdir "$work/pkg" && touch "$work/pkg/report.xml"
while IFS='|' read -r line want; do
  got=$(cd "$work/pkg" && LINE="$line" bash -c '
    . "$0"
    read -ra COMP_WORDS <<<"$LINE"
    case "$LINE" in *" ") COMP_WORDS+=("") ;; esac
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _fchba_update
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s " "${COMPREPLY[@]}"' "$work/root/usr/share/bash-completion/completions/fchba-update")
  [ "$got" = "$want" ] || { echo "completing '$line': '$got', expected '$want'"; exit 1; }
done <<'CASES'
fchba-update |/s /f /d /h -s -f -d -h --help --version 
./fchba-update /|/s /f /d /h 
fchba-update-qlogic /s -|-s -f -d -h --help --version 
fchba-update /d |report.xml 
fchba-update -d rep|report.xml 
fchba-update /e|
fchba-update --|--help --version 
fchba-update --v|--version 
CASES

"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace for /var/zrk"; exit 77; }
command -v logrotate >/dev/null || { echo "SKIP: logrotate is not installed (scripts/install-deps installs it)"; exit 77; }
conf=$work/root/etc/logrotate.d/fchba-update
zrk=$work/zrk
mkdir "$zrk"

# Rotation, forced as its month had passed: the log is renamed (same file, not a copy), a new
# empty one of root's with mode 0644 takes its place; while a run holds the lock nothing moves.
rotate() {
  "$sandbox" --zrk "$zrk" -- logrotate -f -s "$work/state" "$conf" >"$work/rotate.out" 2>&1
}
echo "run 1" >"$zrk/Component.log"
inode=$(stat -c %i "$zrk/Component.log")
rotate || { cat "$work/rotate.out"; echo "logrotate failed"; exit 1; }
[ "$(stat -c %i "$zrk/Component.log.1")" = "$inode" ] || { echo "the log was copied, not renamed"; exit 1; }
[ "$(cat "$zrk/Component.log.1")" = "run 1" ] || { echo "the rotated log lost its lines"; exit 1; }
[ "$(stat -c '%s %a %U' "$zrk/Component.log")" = "0 644 root" ] || { echo "new log: $(stat -c '%s %a %U' "$zrk/Component.log")"; exit 1; }
echo "run 2" >"$zrk/Component.log"
# This shell holds the lock as a run would, on descriptor 9, until it closes it.
exec 9>"$zrk/fchba-update.lock"
flock 9
rc=0
rotate || rc=$?
[ "$rc" -ne 0 ] && [ "$(cat "$zrk/Component.log")" = "run 2" ] && [ ! -e "$zrk/Component.log.2" ] ||
  { cat "$work/rotate.out"; ls -l "$zrk"; echo "the log was rotated while a run held the lock"; exit 1; }
grep -q "a run holds /var/zrk/fchba-update.lock" "$work/rotate.out" || { cat "$work/rotate.out"; echo "no reason given"; exit 1; }
grep -q "^[[:space:]]*rotate [1-9][0-9]" "$conf" || { echo "fewer than 10 old logs are kept"; exit 1; }

# postrm ARG with the lock held or not: what is left in /var/zrk afterwards.
postrm() {
  "$sandbox" --zrk "$zrk" -- sh -c '"$0" "$1" 2>&1; ls -A /var/zrk | tr "\n" " "' \
    "$work/control/postrm" "$1"
}
exec 9>&-
rm -f "$zrk"/*
for arg in remove upgrade 1; do
  : >"$zrk/fchba-update.lock"
  [ "$(postrm "$arg")" = "fchba-update.lock " ] || { echo "postrm $arg changed /var/zrk"; exit 1; }
done
for arg in purge 0; do
  echo log >"$zrk/Component.log"; : >"$zrk/fchba-update.lock"
  [ "$(postrm "$arg")" = "Component.log " ] || { echo "postrm $arg: the lock is not removed or the log is not kept"; exit 1; }
done
exec 9>"$zrk/fchba-update.lock"
flock 9
rm -f "$zrk/Component.log"
out=$(postrm purge)
case "$out" in *"a run holds /var/zrk/fchba-update.lock; it stays"*"fchba-update.lock ") ;;
  *) echo "postrm purge with the lock held: $out"; exit 1 ;; esac
exec 9>&-
# With only the lock in it, purge takes the folder too (one of the sandbox's own, not bound).
out=$("$sandbox" -- sh -c 'mkdir -p /var/zrk && : >/var/zrk/fchba-update.lock && "$0" purge &&
  if [ -e /var/zrk ]; then echo kept; else echo gone; fi' "$work/control/postrm")
[ "$out" = gone ] || { echo "postrm purge left the empty folder: $out"; exit 1; }
