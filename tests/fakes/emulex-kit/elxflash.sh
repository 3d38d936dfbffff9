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
#   signal   after its output the flash ends by this signal (a name such as KILL or TERM)
#   calls    each run appends its arguments to it as one line
#   on-query shell commands that "/q" runs first (a step of a test that must come mid-run)
#   parent   a flash writes its parent's process id here before it sleeps,
#   fds      and the files its open descriptors name here
sim=./elxflash-sim
[ -d "$sim" ] || [ ! -d /etc/elxflash-sim ] || sim=/etc/elxflash-sim
[ -d "$sim" ] && printf '%s\n' "$*" >>"$sim/calls"

case "$1" in
  /q)
    [ -f "$sim/on-query" ] && sh "$sim/on-query"
    [ -f "$sim/query" ] && cat "$sim/query"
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
[ -f "$sim/stdout" ] && cat "$sim/stdout"
[ -f "$sim/stderr" ] && cat "$sim/stderr" >&2
[ -f "$sim/fd3" ] && cat "$sim/fd3" >&3
[ -f "$sim/signal" ] && kill -s "$(cat "$sim/signal")" $$
code=0
[ -f "$sim/exit" ] && code=$(cat "$sim/exit")
exit "$code"
