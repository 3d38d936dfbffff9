#!/bin/sh
# scripts/test in a copy of the tree, with stand-ins for install-deps, the sandbox, cmake, ctest
# and the fuzzing that make as much noise as the real tools: a passing run prints one line per
# step with its time, CTest's summary lines and each skipped test with its reason, in far fewer
# than 400 lines, with the tools' output in build/logs/; a failing build or test names its log
# and shows the part that failed; and without a sandbox nothing is installed or built.
#   test_script_check.sh SOURCE_DIR
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/tests/sandbox" "$work/bin"
cp "$src/scripts/test" "$tree/scripts/test"

# Noise: N lines such as dpkg's progress.
cat >"$work/bin/noise" <<'FAKE'
#!/bin/sh
i=0
while [ $i -lt "$1" ]; do echo "(Reading database ... $i%"; i=$((i + 1)); done
FAKE
cat >"$tree/tests/sandbox/sandbox" <<'FAKE'
#!/bin/sh
[ -z "${NO_SANDBOX:-}" ] && exit 0
echo "sandbox: cannot create a private mount namespace: unshare: cannot change root filesystem propagation: Invalid argument" >&2
exit 77
FAKE
cat >"$tree/scripts/install-deps" <<'FAKE'
#!/bin/sh
echo install-deps >>"$CALLS"
noise 3000
FAKE
cat >"$tree/scripts/fuzz" <<'FAKE'
#!/bin/sh
echo "fuzz $*" >>"$CALLS"
noise 500
echo "fuzz: all targets clean"
FAKE
cat >"$work/bin/cmake" <<'FAKE'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
noise 400
case "$1 $2" in "--build --preset")
  [ "${FAIL:-}" = "build-$3" ] || exit 0
  echo "FAILED: framework/CMakeFiles/fchba_framework.dir/Report.cpp.o"
  echo "framework/Report.cpp:12:3: error: 'reprot' was not declared in this scope"
  noise 100
  exit 1 ;;
esac
FAKE
# Three tests: one passes, one is skipped with its reason, one passes or fails by FAIL.
cat >"$work/bin/ctest" <<'FAKE'
#!/bin/sh
echo "ctest $*" >>"$CALLS"
dir=build
[ "$2" = asan ] && dir=build-asan
mkdir -p "$dir/Testing/Temporary"
noise 2000
printf '%s\n' "1/3 Test: unit.passes" "Output:" "----" "fine" "<end of output>" \
  "2/3 Test: packaging.lintian" "Output:" "----" "SKIP: lintian is not installed here" "<end of output>" \
  "3/3 Test: e2e.flash" "Output:" "----" "<end of output>" >"$dir/Testing/Temporary/LastTest.log"
echo "1/3 Test #1: unit.passes ......................   Passed    0.01 sec"
echo "2/3 Test #2: packaging.lintian ................***Skipped   0.01 sec"
if [ "${FAIL:-}" = "test-$2" ]; then
  echo "3/3 Test #3: e2e.flash ........................***Failed    0.02 sec"
  echo "Expected equality of these values: exit code 1, got 7"
  printf '\n67%% tests passed, 1 tests failed out of 3\n\nTotal Test time (real) =   0.10 sec\n'
  printf '\nThe following tests FAILED:\n\t  3 - e2e.flash (Failed)\nErrors while running CTest\n'
  exit 8
fi
echo "3/3 Test #3: e2e.flash ........................   Passed    0.02 sec"
printf '\n100%% tests passed, 0 tests failed out of 3\n\nTotal Test time (real) =   0.10 sec\n'
FAKE
chmod +x "$work/bin/"* "$tree/scripts/"* "$tree/tests/sandbox/sandbox"

# run ENV...: scripts/test in the tree with the stand-ins; its output in $work/out, status in rc.
run() {
  rm -rf "$tree/build" "$tree/build-asan"
  : >"$work/calls"
  rc=0
  env PATH="$work/bin:$PATH" CALLS="$work/calls" FCHBA_WERROR=ON FCHBA_FUZZ_SECONDS=5 "$@" \
    "$tree/scripts/test" >"$work/out" 2>&1 || rc=$?
}
fail() { cat "$work/out"; echo "$1"; exit 1; }
has() { grep -qE -- "$1" "$work/out" || fail "no line matching '$1'"; }

run
[ "$rc" -eq 0 ] || fail "a passing run exited with $rc"
lines=$(wc -l <"$work/out")
[ "$lines" -le 400 ] || fail "a passing run printed $lines lines"
if grep -q "Reading database" "$work/out"; then fail "the tools' own output is in the run's"; fi
for title in "install what is missing" "normal build: configure \(ci\)" "normal build: build" \
  "normal build: test" "sanitizer build: configure \(asan\)" "sanitizer build: build" \
  "sanitizer build: test" "fuzz \(5 s per target\)"; do
  has "^== $title +ok, [0-9]+ s$"
done
[ "$(grep -c '^100% tests passed, 0 tests failed out of 3$' "$work/out")" -eq 2 ] ||
  fail "the summary line of each build's tests is missing"
[ "$(grep -c '^Total Test time (real) =' "$work/out")" -eq 2 ] || fail "the total test time is missing"
has "^   skipped: packaging.lintian: lintian is not installed here$"
has "^test: passed in [0-9]+ s"
for log in install-deps ci-configure ci-build ci-test asan-configure asan-build asan-test fuzz; do
  grep -q "Reading database" "$tree/build/logs/$log.log" || fail "build/logs/$log.log lacks its step's output"
done

run FAIL=build-ci
[ "$rc" -ne 0 ] || fail "a failed build passed"
has "^== normal build: build +FAILED after [0-9]+ s; its output: build/logs/ci-build.log"
has "^   framework/Report.cpp:12:3: error: 'reprot' was not declared"
has "^test: FAILED at: normal build: build"
if grep -q "sanitizer" "$work/out"; then fail "the run went on after a failed build"; fi

run FAIL=test-asan
[ "$rc" -ne 0 ] || fail "a failed test passed"
has "^== sanitizer build: test +FAILED after [0-9]+ s; its output: build/logs/asan-test.log"
has "^   Expected equality of these values: exit code 1, got 7"
has "^   	  3 - e2e.flash \(Failed\)"
has "^67% tests passed, 1 tests failed out of 3$"
has "^test: FAILED at: sanitizer build: test"

run NO_SANDBOX=1
[ "$rc" -ne 0 ] || fail "a run without a sandbox passed"
has "nothing was installed, built or tested"
has "cannot change root filesystem propagation: Invalid argument"
[ ! -s "$work/calls" ] || fail "without a sandbox it still ran: $(cat "$work/calls")"
