#!/usr/bin/env bash
# The test command: installs what is missing, checks the formatting, builds
# the fuzzers with clang (which also proves the toolkit-free core portable) and
# runs each for a short while, then builds and runs every test in a normal
# build and in a sanitizer build. Ends with CTest's summary of the last run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mkdir -p build

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# No test reads or writes the user's own settings, data or state.
scratch="$root/build/xdg"
rm -rf "$scratch"
mkdir -p "$scratch/config" "$scratch/data" "$scratch/state"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_STATE_HOME="$scratch/state"

timings=()
stage() {
  local name="$1"; shift
  local start=$SECONDS
  echo "=== $name"
  "$@"
  local took=$((SECONDS - start))
  timings+=("$(printf '%-28s %4d s' "$name" "$took")")
  echo "=== $name took ${took} s"
}

run_ctest() {
  local kind="$1"
  ctest --test-dir "build/$kind" --output-on-failure -j "$(nproc)" --timeout 600 \
    2>&1 | tee "build/$kind.ctest.log"
  return "${PIPESTATUS[0]}"
}

stage "setup" bash scripts/setup.sh
stage "format" bash scripts/check-format.sh
stage "fuzz build (clang)" bash scripts/build.sh fuzz
stage "fuzz runs" run_ctest fuzz
stage "normal build" bash scripts/build.sh normal
stage "normal tests" run_ctest normal
stage "sanitizer build" bash scripts/build.sh asan
stage "sanitizer tests" run_ctest asan
stage "package" bash scripts/check-package.sh

echo
echo "=== stage times"
printf '%s\n' "${timings[@]}"
echo "=== fuzz runs: $(grep -E 'tests passed|tests failed' build/fuzz.ctest.log | tail -1)"
echo "=== normal tests: $(grep -E 'tests passed|tests failed' build/normal.ctest.log | tail -1)"
echo "=== sanitizer tests (summary below)"
grep -E '^[0-9]+% tests passed|^Total Test time' build/asan.ctest.log
