#!/bin/sh
# Simulated Emulex flash kit script, for the tests and the demo. It sees no hardware: what it
# reports and how a flash ends are read from the folder elxflash-sim in the working directory
# (the package folder the component runs in), or, where there is none, from /etc/elxflash-sim,
# the simulated machine's own (a fleet's server whose package is staged anew). Every file there
# is optional:
#   query    printed byte for byte by "/q", the adapter list
#   exit     exit code of a flash ("/update" or "/f"); 0 when absent
#   sleep    seconds a flash takes before it writes anything
#   stdout   written by a flash on descriptor 1,
#   stderr   then on descriptor 2,
#   fd3      then on descriptor 3
#   signal   after its output the flash ends by this signal (a name such as KILL or USR1; a
#            flash starts with TERM, INT, HUP and QUIT ignored)
#   query-signal  the same for "/q"
#   hold     a flash writes its process id to "flashing" and then waits, at most 60 s, until
#            the file "release" exists, before its output
#   linger   a flash leaves a process behind that keeps its descriptors, writes its process id
#            to "lingering" and waits, at most 60 s, until "release" exists
#   calls    each run appends its arguments to it as one line
#   on-query shell commands that "/q" runs first (a step of a test that must come mid-run)
#   parent   a flash writes its parent's process id here before it sleeps,
#   fds      and the files its open descriptors name here
sim=./elxflash-sim
[ -d "$sim" ] || [ ! -d /etc/elxflash-sim ] || sim=/etc/elxflash-sim
[ -d "$sim" ] && printf '%s\n' "$*" >>"$sim/calls"

# Until the file $1 of the settings exists (the test's release, say); bounded, so that a failing
# test leaves nothing running.
await() {
  i=0
  while [ ! -e "$sim/$1" ] && [ $i -lt 1200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
}

case "$1" in
  /q)
    [ -f "$sim/on-query" ] && sh "$sim/on-query"
    [ -f "$sim/query" ] && cat "$sim/query"
    [ -f "$sim/query-signal" ] && kill -s "$(cat "$sim/query-signal")" $$
    exit 0
    ;;
  /update | /f) ;;
  *)
    echo "elxflash.sh: unknown option '$1'" >&2
    exit 1
    ;;
esac

if [ -d "$sim" ]; then
  ls -l /proc/$$/fd >"$sim/fds"
  echo "$PPID" >"$sim/parent.new" && mv "$sim/parent.new" "$sim/parent"
fi
[ -f "$sim/sleep" ] && sleep "$(cat "$sim/sleep")"
if [ -f "$sim/linger" ]; then
  (
    echo "$(exec sh -c 'echo $PPID')" >"$sim/lingering.new" && mv "$sim/lingering.new" "$sim/lingering"
    await release
  ) &
  await lingering  # the flash ends only once the process it leaves is there
fi
if [ -f "$sim/hold" ]; then
  echo $$ >"$sim/flashing.new" && mv "$sim/flashing.new" "$sim/flashing"
  await release
fi
[ -f "$sim/stdout" ] && cat "$sim/stdout"
[ -f "$sim/stderr" ] && cat "$sim/stderr" >&2
[ -f "$sim/fd3" ] && cat "$sim/fd3" >&3
[ -f "$sim/signal" ] && kill -s "$(cat "$sim/signal")" $$
code=0
[ -f "$sim/exit" ] && code=$(cat "$sim/exit")
exit "$code"
