#!/usr/bin/env python3
"""scripts/test_summary.py counted against a program with one failing case, run as test.sh
runs its programs (--gtest_brief=1, a JSON report and the exit status beside the log): run
whole, in two passing parts, and once ended without a report. The failing case is counted as
failed, the passing parts are not named as failed, the one without a report is.

  test_summary_checks.py <project folder> <summary fixture program>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run_program(fixture, log, extra_env=None, gtest_filter=None):
    env = dict(os.environ, **(extra_env or {}))
    args = [fixture, "--gtest_brief=1", "--gtest_output=json:" + log[:-4] + ".json"]
    if gtest_filter:
        args.append("--gtest_filter=" + gtest_filter)
    with open(log, "w") as out:
        status = subprocess.call(args, stdout=out, stderr=subprocess.STDOUT, env=env)
    with open(log[:-4] + ".status", "w") as f:
        f.write("%d\n" % status)
    return status


def main():
    project, fixture = sys.argv[1], sys.argv[2]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    folder = tempfile.mkdtemp(prefix="test-summary-")
    try:
        whole = os.path.join(folder, "one_failing_tests")
        check(run_program(fixture, whole + ".whole.log") != 0, "the fixture's failing case fails its process")
        # The brief output names no count of failed cases: only the report has it.
        with open(whole + ".whole.log") as f:
            check(not re.search(r"\[  FAILED  \] \d+ test", f.read()), "the brief log prints no failed count")
        parts = os.path.join(folder, "passing_tests")
        for part in range(2):
            status = run_program(fixture, "%s.part%d.log" % (parts, part),
                                 {"GTEST_SHARD_INDEX": str(part), "GTEST_TOTAL_SHARDS": "2"}, "-*Fails")
            check(status == 0, "a passing part ends with 0")
        crashed = os.path.join(folder, "crashed_tests")
        with open(crashed + ".whole.log", "w") as f:
            f.write("AddressSanitizer: SEGV\n")
        with open(crashed + ".whole.status", "w") as f:
            f.write("134\n")

        result = subprocess.run([sys.executable, os.path.join(project, "scripts", "test_summary.py"), whole, parts,
                                 crashed], capture_output=True, text=True)
        out = result.stdout
        check(result.returncode == 1, "the summary fails the run (exit %d)" % result.returncode)
        rows = {line.split()[0]: line.split()[1:] for line in out.splitlines() if line.strip()}
        check(rows.get("one_failing_tests") == ["3", "1", "1", "1"], "whole: 3 run, 1 passed, 1 skipped, 1 failed")
        check(rows.get("passing_tests") == ["2", "1", "1", "0"], "parts: 2 run, 1 passed, 1 skipped, 0 failed")
        check("crashed_tests" in rows and "ended without its report" in " ".join(rows["crashed_tests"]),
              "the process without a report is named so in the table")
        check(rows.get("total") == ["5", "2", "2", "1"], "the total counts the reported cases")
        check("tests: 2 passed, 1 failed, 2 skipped" in out, "the last line counts the failed case")
        check("one_failing_tests.whole.log: 1 case failed: SummaryFixture.Fails:" in out,
              "the failing process is named with its failed case")
        check("crashed_tests.whole.log: ended without its report (exit status 134):" in out,
              "the process without a report is named with its exit status")
        check("passing_tests.part" not in out.split("tests: ")[-1], "no passing part is named as failed")
        check("exit status 0" not in out, "no process is said to have failed with exit status 0")
        if failures:
            print(out)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for what in failures:
        print("FAILED: " + what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
