#!/usr/bin/env bash
# Checks the floors of the common code, then builds everything the suite runs and runs the
# whole suite once, under AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset:
# libraries, host, tests, fuzzers). The optimised build (the default preset) serves the main
# job and the benchmarks and is built by them, not here.
# - Each test program runs whole, as one process, in a fixed shuffled order (so no test is
#   broken by an earlier one and none leans on the order of its file); the tests that are
#   not test programs' (the fuzz corpora, the generators' checks) run through ctest.
# - At the end each program's cases run, passed, skipped and failed are listed, with the
#   total; a program's whole output is in build/asan/tests/<program>.whole.log.
# - KOVA_TEST_JOBS sets the number of parallel jobs of the build and of the suite (default:
#   the number of processors, nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The floors of the common code: a folder of src/common includes only folders below it.
python3 scripts/check_floors.py
jobs=${KOVA_TEST_JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test: KOVA_TEST_JOBS must be a whole number of jobs, 1 or more (it is \"$jobs\")" >&2
  exit 2
fi
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" --label-exclude unit
# The programs run side by side, the host tests first: they drive the built host end to end
# (a sanitized process per call) and take the longest.
programs=()
for program in build/asan/tests/host_tests build/asan/tests/*_tests; do
  if [ -x "$program" ] && [[ " ${programs[*]} " != *" $program "* ]]; then programs+=("$program"); fi
done
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c \
  '"$1" --gtest_brief=1 --gtest_shuffle --gtest_random_seed=7 >"$1.whole.log" 2>&1; echo $? >"$1.status"' _ {}
# The summary, from each program's own closing lines (GoogleTest's "[==========] N tests
# from ... ran.", "[  PASSED  ] N tests.", "[  SKIPPED ] N tests", "[  FAILED  ] N tests").
count() { # <log> <pattern>: the number the first line matching the pattern starts with
  sed -nE "s/^$2 ([0-9]+) tests?.*/\\1/p" "$1" | head -1
}
failedPrograms=()
totalRun=0 totalPassed=0 totalSkipped=0 totalFailed=0
echo
printf '%-26s %7s %7s %7s %7s\n' "test program" run passed skipped failed
for program in "${programs[@]}"; do
  log="$program.whole.log"
  status=$(cat "$program.status" 2>/dev/null || echo 1)
  run=$(count "$log" '\[==========\]')
  passed=$(count "$log" '\[  PASSED  \]')
  skipped=$(count "$log" '\[  SKIPPED \]')
  failed=$(count "$log" '\[  FAILED  \]')
  name=$(basename "$program")
  if [ -z "$run" ]; then
    printf '%-26s %s\n' "$name" "ended without its summary (exit status $status): see $log"
    failedPrograms+=("$program")
    continue
  fi
  passed=${passed:-0} skipped=${skipped:-0} failed=${failed:-0}
  printf '%-26s %7d %7d %7d %7d\n' "$name" "$run" "$passed" "$skipped" "$failed"
  totalRun=$((totalRun + run)) totalPassed=$((totalPassed + passed))
  totalSkipped=$((totalSkipped + skipped)) totalFailed=$((totalFailed + failed))
  if [ "$status" != 0 ] || [ "$failed" != 0 ]; then failedPrograms+=("$program"); fi
done
printf '%-26s %7d %7d %7d %7d\n' total "$totalRun" "$totalPassed" "$totalSkipped" "$totalFailed"
echo
echo "tests: $totalPassed passed, $totalFailed failed, $totalSkipped skipped"
for program in "${failedPrograms[@]}"; do
  echo
  echo "test: $program failed as a whole process (exit status $(cat "$program.status" 2>/dev/null || echo '?')):"
  tail -20 "$program.whole.log"
done
[ ${#failedPrograms[@]} -eq 0 ]
