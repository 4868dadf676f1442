#!/usr/bin/env bash
# Checks the floors of the common code, then builds everything the suite runs and runs the
# whole suite once.
#   ./scripts/test.sh              in the optimised build, compiled in batches (the test
#                                  preset, build/test): the test command
#   ./scripts/test.sh --sanitize   under AddressSanitizer and UndefinedBehaviorSanitizer (the
#                                  asan preset, build/asan; about ten times the time: every
#                                  process the host tests start pays the sanitizers' start)
# Both run the same tests: libraries, host, test programs, fuzz corpora. The default preset's
# build (each file compiled on its own) serves the main job and the benchmarks.
# - Each test program runs in parts (GoogleTest's shards, two per job), in a fixed shuffled
#   order (so no test is broken by an earlier one and none leans on the order of its file);
#   the tests that are not test programs' (the fuzz corpora, the generators' checks) run
#   through ctest. Parts keep each process small: a test that runs a step in a forked child
#   pays for every page of its process that either side writes afterwards, and a process that
#   ran a thousand tests before it is large.
# - Under the sanitizers, their quarantine of freed memory is held to 32 MiB (ASAN_OPTIONS,
#   unless it is set already): a freed block still waits there long enough for a late use to
#   be caught, and a process does not grow by the 256 MiB of the default.
# - At the end each program's cases run, passed, skipped and failed are listed, with the
#   total, counted from the report each process writes (scripts/test_summary.py); a
#   program's output is in build/<preset>/tests/<program>.part<n>.log, each part's report
#   beside it (.json).
# - KOVA_TEST_JOBS sets the number of parallel jobs of the build and of the suite (default:
#   the number of processors, nproc).
# - The C library's allocator of every process the command starts (the compilers, the test
#   programs and each drvhost they start) keeps what it has taken and takes more in larger
#   steps, on pages the kernel may back with huge pages (GLIBC_TUNABLES, unless it is set
#   already): most of the suite is short processes, and the kernel's work for the pages each
#   touches first was near half their time; this holds it to about half as many faults.
set -euo pipefail
cd "$(dirname "$0")/.."
export GLIBC_TUNABLES=${GLIBC_TUNABLES-glibc.malloc.hugetlb=1:glibc.malloc.top_pad=8388608:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=134217728}
preset=test
case "${1:-}" in
  "") ;;
  --sanitize) preset=asan ;;
  *)
    echo "test: unknown option \"$1\"; run ./scripts/test.sh for the optimised build or" \
         "./scripts/test.sh --sanitize for the sanitizers' build" >&2
    exit 2 ;;
esac
./scripts/setup.sh
# The interpreter itself, asked once: a launcher on the PATH (a version manager's shim) costs
# a second or more at every start.
python=$(python3 -c 'import sys; print(sys.executable)')
[ -x "$python" ] || python=python3
# The floors of the common code: a folder of src/common includes only folders below it.
"$python" scripts/check_floors.py
# The reads of stored state whose answer decides a write, a question or a message are checked
# ones (or listed with why their default is meant: scripts/unchecked_reads.txt).
"$python" scripts/check_reads.py
# No answer of a call is dropped by a cast (the compiler refuses a plain drop; a meant one is
# written DropAnswer(call, "why")).
"$python" scripts/check_dropped.py
jobs=${KOVA_TEST_JOBS:-$(nproc)}
[ "$preset" != asan ] || export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:thread_local_quarantine_size_kb=512}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test: KOVA_TEST_JOBS must be a whole number of jobs, 1 or more (it is \"$jobs\")" >&2
  exit 2
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
# The programs run side by side, the host tests first: they drive the built host end to end
# (a process per call) and take the longest. Each program runs in two parts per
# job (GoogleTest's shards: each part a process of its own, its share of the tests in the
# same shuffled order), so that no processor waits on the last of them alone. The tests
# that are not test programs' (the fuzz corpora, the generators' and the scripts' own
# cases) run through ctest as one more of these runs, after the first program's parts (the
# host tests'): they are small and some wait on purpose, so they fill a gap rather than a
# phase of their own; their lines (build/<preset>/tests/ctest.log) are shown before the
# summary. With no program built they do not run, and the command fails.
programs=()
for program in build/$preset/tests/host_tests build/$preset/tests/*_tests; do
  if [ -x "$program" ] && [[ " ${programs[*]} " != *" $program "* ]]; then programs+=("$program"); fi
done
rm -f build/$preset/tests/*.whole.log build/$preset/tests/*.part*.log build/$preset/tests/*.status build/$preset/tests/*.json
runs=()  # <program> <part> <parts>
for program in "${programs[@]}"; do
  parts=$((jobs * 2))
  for ((part = 0; part < parts; part++)); do runs+=("$program $part $parts"); done
  [ "$program" != "${programs[0]}" ] || runs+=("ctest $preset $jobs")
done
checks=build/$preset/tests/ctest
rm -f "$checks.log" "$checks.status"
printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -L1 bash -c \
  'if [ "$1" = ctest ]; then
     ctest --preset "$2" -j "$3" --label-exclude unit >"build/$2/tests/ctest.log" 2>&1
     echo $? >"build/$2/tests/ctest.status"; exit 0
   fi
   log="$1.whole.log"; [ "$3" = 1 ] || log="$1.part$2.log"
   GTEST_SHARD_INDEX=$2 GTEST_TOTAL_SHARDS=$3 "$1" --gtest_brief=1 --gtest_shuffle --gtest_random_seed=7 \
     --gtest_output="json:${log%.log}.json" >"$log" 2>&1; echo $? >"${log%.log}.status"' _
[ ! -f "$checks.log" ] || cat "$checks.log"
# The summary: each program's cases run, passed, skipped and failed, counted from the report
# each of its processes wrote (--gtest_output=json), then every process that failed with why.
summary_status=0
"$python" scripts/test_summary.py "${programs[@]}" || summary_status=$?
if [ "$(cat "$checks.status" 2>/dev/null)" != 0 ]; then
  echo "test: the tests run through ctest failed or did not run (their lines are above," \
       "in $checks.log)" >&2
  exit 1
fi
exit "$summary_status"
