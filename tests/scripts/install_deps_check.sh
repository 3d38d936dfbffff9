#!/bin/sh
# scripts/install-deps against a stand-in apt-get, dpkg-query and service helpers (every
# package missing, run as root), in the sandbox because it writes /usr/sbin/policy-rc.d: it
# stops with a clear message and installs nothing when the package lists cannot be updated,
# reports a failed install, installs the demo's set or everything, keeps services from
# starting during the install (and an administrator's own policy-rc.d as it is), and leaves a
# newly installed SSH server disabled.
#   install_deps_check.sh SOURCE_DIR SANDBOX
set -eu
src=$1 sandbox=$2
"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace for /usr/sbin/policy-rc.d"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
exit 1
FAKE
cat >"$work/bin/id" <<'FAKE'
#!/bin/sh
echo 0
FAKE
# Each call is one line of the call log; an install also notes what policy-rc.d answers.
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
case "$1" in
  update) echo "$*" >>"$CALLS"; [ "$APT_UPDATE_RC" -eq 0 ] || echo "E: Failed to fetch file:/nowhere  File not found" >&2; exit "$APT_UPDATE_RC" ;;
  install)
    rc=none
    [ -x /usr/sbin/policy-rc.d ] && { rc=0; /usr/sbin/policy-rc.d ssh start || rc=$?; }
    echo "$* policy=$rc" >>"$CALLS"
    exit "$APT_INSTALL_RC" ;;
esac
FAKE
for helper in deb-systemd-helper update-rc.d; do
  printf '#!/bin/sh\necho "%s $*" >>"$CALLS"\n' "$helper" >"$work/bin/$helper"
done
chmod +x "$work/bin/"*

# One case in a fresh sandbox: ADMIN_POLICY yes puts an administrator's policy-rc.d in place
# first. Prints the script's exit code, then whether policy-rc.d is there afterwards and what it
# holds.
run_case() {
  "$sandbox" -- env PATH="$work/bin:$PATH" CALLS="$work/calls" APT_UPDATE_RC="$1" \
    APT_INSTALL_RC="$2" ADMIN_POLICY="$3" SCRIPT="$src/scripts/install-deps" SET="$4" sh -c '
      rm -f /usr/sbin/policy-rc.d
      [ "$ADMIN_POLICY" = yes ] && printf "#!/bin/sh\nexit 0\n" >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
      rc=0
      "$SCRIPT" $SET >"$CALLS.out" 2>&1 || rc=$?
      echo "$rc"
      if [ -e /usr/sbin/policy-rc.d ]; then tail -n1 /usr/sbin/policy-rc.d; else echo gone; fi'
}

# update rc | install rc | admin's policy-rc.d | set | exit | policy-rc.d after | stderr | apt-get calls (policy-rc.d's answer during the install)
while IFS='|' read -r update install admin set want after message calls; do
  : >"$work/calls"
  result=$(run_case "$update" "$install" "$admin" "$set" | tr '\n' ' ')
  made=$(grep -E '^(update|install) ' "$work/calls" | sed 's/^\([a-z]*\) .*policy=\(.*\)/\1(\2)/; s/^update .*/update/' | tr '\n' ' ')
  if [ "$result" != "$want $after " ] || { [ -n "$message" ] && ! grep -qF -- "$message" "$work/calls.out"; } ||
     [ "$made" != "$calls" ]; then
    echo "update $update, install $install, admin policy $admin, set '$set': got '$result'" \
         "(expected '$want $after'), apt-get calls '$made' (expected '$calls')"
    cat "$work/calls.out" "$work/calls"
    exit 1
  fi
done <<'CASES'
100|0|no||1|gone|cannot update the package lists|update 
0|100|no||1|gone|apt-get install failed|update install(101) 
0|0|no||0|gone||update install(101) 
0|0|yes||0|exit 0||update install(0) 
0|0|no|demo|0|gone||update install(101) 
0|0|no|nonsense|2|gone|usage: scripts/install-deps [demo|
CASES

# What each set installs, and that only a new SSH server is disabled afterwards.
installs() {
  : >"$work/calls"
  run_case 0 0 no "$1" >/dev/null
}
installs all
for tool in lintian devscripts rpm rpmlint logrotate openssh-server ansible-core cmake libgtest-dev \
            iproute2 procps cpio groff-base chromium libxml2-utils; do
  grep -q "^install.* $tool\( \|$\)" "$work/calls" || { echo "install-deps all does not install $tool"; cat "$work/calls"; exit 1; }
done
for disabled in "deb-systemd-helper disable ssh.service" "update-rc.d ssh disable"; do
  grep -q "^$disabled" "$work/calls" || { echo "a new SSH server is not disabled ($disabled)"; cat "$work/calls"; exit 1; }
done
installs demo
for tool in build-essential cmake ninja-build pkg-config libxml2-dev libgtest-dev python3 unzip; do
  grep -q "^install.* $tool\( \|$\)" "$work/calls" || { echo "install-deps demo does not install $tool"; cat "$work/calls"; exit 1; }
done
for tool in openssh-server chromium ansible-core lintian clang; do
  if grep -q "^install.* $tool\( \|$\)" "$work/calls"; then echo "install-deps demo installs $tool"; cat "$work/calls"; exit 1; fi
done
if grep -q "ssh" "$work/calls"; then echo "install-deps demo touches the SSH service"; cat "$work/calls"; exit 1; fi
