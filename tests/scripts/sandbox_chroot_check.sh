#!/bin/sh
# Where / is not a mount point, as in a chroot into a plain folder, no mount namespace with
# private propagation can be made. There the sandbox probe fails at once with unshare's own
# reason and what to do; scripts/demo and scripts/test stop on it before installing or building
# anything; and the advice holds: with the folder bind-mounted onto itself the probe passes.
#   sandbox_chroot_check.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
  echo "SKIP: making a chroot needs root and a mount namespace"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/root" "$work/bin"
# Stand-ins for what would install or build, each noting its call.
for tool in apt-get dpkg-query cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
done
chmod +x "$work/bin/"*
: >"$work/calls"

# In a private mount namespace: the host's top folders bound into the plain folder root/ (links
# such as /bin stay links), then the cases below chrooted into it.
cat >"$work/chroot.sh" <<'EOF'
set -eu
work=$1 src=$2
root=$work/root
for entry in /*; do
  name=${entry#/}
  if [ -L "$entry" ]; then
    ln -s "$(readlink "$entry")" "$root/$name"
  elif [ -d "$entry" ]; then
    mkdir "$root/$name"
    mount --rbind "$entry" "$root/$name"
  fi
done
in_chroot() { chroot "$root" env PATH="$work/bin:$PATH" sh -c "cd '$src' && $1"; }

# The probe: at once, exit 77, the reason and the advice.
start=$(date +%s)
rc=0
in_chroot "tests/sandbox/sandbox --probe" >"$work/probe" 2>&1 || rc=$?
echo "probe $rc $(($(date +%s) - start))"
for script in demo test; do
  rc=0
  in_chroot "scripts/$script" >"$work/$script" 2>&1 || rc=$?
  echo "$script $rc"
done
# The advice: the folder bind-mounted onto itself is a mount point, and the probe passes.
mount --rbind "$root" "$root"
rc=0
in_chroot "tests/sandbox/sandbox --probe" >"$work/probe-bound" 2>&1 || rc=$?
echo "bound $rc"
EOF
unshare --mount --propagation private sh "$work/chroot.sh" "$work" "$src" >"$work/results"

fail() {
  for f in results probe demo test probe-bound calls; do echo "--- $f"; cat "$work/$f" 2>/dev/null || true; done
  echo "$1"
  exit 1
}
read -r _ rc seconds <<EOF
$(grep '^probe ' "$work/results")
EOF
[ "$rc" = 77 ] || fail "the probe in a chroot exited with $rc, not 77"
[ "$seconds" -le 2 ] || fail "the probe took $seconds s"
grep -q "unshare: cannot change root filesystem propagation" "$work/probe" || fail "the probe hides unshare's reason"
grep -q "bind-mount the root folder onto itself" "$work/probe" || fail "the probe does not say what to do"
for script in demo test; do
  grep -q "^$script 1$" "$work/results" || fail "scripts/$script did not stop with 1"
  grep -q "unshare: cannot change root filesystem propagation" "$work/$script" ||
    fail "scripts/$script does not give the probe's reason"
  grep -q "before installing or building anything\|nothing was installed, built or tested" "$work/$script" ||
    fail "scripts/$script does not say that nothing was done"
done
[ ! -s "$work/calls" ] || fail "something was installed or built before the sandbox was checked"
grep -q "^bound 0$" "$work/results" || fail "with the root bound onto itself the probe still fails"
