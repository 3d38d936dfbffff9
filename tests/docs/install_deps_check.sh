#!/bin/sh
# scripts/install-deps against a stand-in apt-get and dpkg-query (every package missing, run
# as root): it stops with a clear message and installs nothing when the package lists cannot
# be updated, reports a failed install, and installs the packaging tools.
#   install_deps_check.sh SOURCE_DIR
set -eu
src=$1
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
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$APT_CALLS"
case "$1" in
  update) [ "$APT_UPDATE_RC" -eq 0 ] || echo "E: Failed to fetch file:/nowhere  File not found" >&2; exit "$APT_UPDATE_RC" ;;
  install) exit "$APT_INSTALL_RC" ;;
esac
FAKE
chmod +x "$work/bin/"*

# update rc, install rc, expected exit code, expected message on stderr, expected apt-get calls
while IFS='|' read -r update install want message calls; do
  : >"$work/calls"
  rc=0
  PATH="$work/bin:$PATH" APT_CALLS="$work/calls" APT_UPDATE_RC=$update APT_INSTALL_RC=$install \
    "$src/scripts/install-deps" >"$work/out" 2>&1 || rc=$?
  made=$(cut -d' ' -f1 "$work/calls" | tr '\n' ' ')
  if [ "$rc" -ne "$want" ] || { [ -n "$message" ] && ! grep -qF -- "$message" "$work/out"; } || [ "$made" != "$calls" ]; then
    echo "update $update, install $install: exit $rc (expected $want), apt-get calls '$made' (expected '$calls')"
    cat "$work/out"
    exit 1
  fi
done <<'CASES'
100|0|1|cannot update the package lists|update 
0|100|1|apt-get install failed|update install 
0|0|0||update install 
CASES

for tool in lintian devscripts rpm; do
  grep -q "install.* $tool\( \|$\)" "$work/calls" || { echo "install-deps does not install $tool"; cat "$work/calls"; exit 1; }
done
