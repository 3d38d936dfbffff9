#!/bin/sh
# Every test carries MARK (FCHBA_TEST_SUITE=BUILD_DIR) in its environment, and so does each
# process it starts: a flash tool, a kit, a child either leaves behind, an SSH server. Run after
# the suite, this fails when such a process is still running a few seconds on, names each, and
# ends them, so that the run leaves nothing behind either way.
#   processes_check.sh MARK
set -u
mark=$1
left() {
  grep -lzxF -- "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/||; s|/environ$||' |
    grep -vx "$$"
}
i=0
while pids=$(left) && [ -n "$pids" ] && [ $i -lt 50 ]; do
  sleep 0.1
  i=$((i + 1))
done
[ -z "$pids" ] && exit 0
echo "processes that tests of this build left running:"
for pid in $pids; do
  args=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
  echo "  $pid: $args"
done
# shellcheck disable=SC2086
kill -KILL $pids 2>/dev/null
exit 1
