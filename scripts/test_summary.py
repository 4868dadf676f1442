#!/usr/bin/env python3
"""The summary of a run of the test programs (scripts/test.sh): for each program its cases
run, passed, skipped and failed, counted from the report each of its processes wrote
(GoogleTest's --gtest_output=json:<log>.json), then the total, then each process that failed
with why (its failed cases, or the exit status it ended with) and the end of its log.

  test_summary.py <program> ...

A program ran as one process (<program>.whole.log) or in parts (<program>.part<n>.log); beside
each log lie <log>.json, the report, and <log>.status, the process's exit status. A process
without a report ended before it could write one (a crash): it is named with its exit status.
Exit status 0 when every process ended with 0 and no case failed, 1 otherwise.
"""
import glob
import json
import os
import sys


def logs_of(program):
    parts = sorted(glob.glob(program + ".part*.log"),
                   key=lambda p: int(p[len(program) + 5:-4]) if p[len(program) + 5:-4].isdigit() else 0)
    return parts or [program + ".whole.log"]


def read_status(log):
    try:
        with open(log[:-4] + ".status") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def count_report(path):
    """(run, passed, skipped, failed, failed case names) from a GoogleTest JSON report, or None."""
    try:
        with open(path) as f:
            report = json.load(f)
    except (OSError, ValueError):
        return None
    run = passed = skipped = failed = 0
    names = []
    for suite in report.get("testsuites", []):
        for case in suite.get("testsuite", []):
            if case.get("status") != "RUN":
                continue  # disabled, or filtered out
            run += 1
            if case.get("failures"):
                failed += 1
                names.append(suite.get("name", "?") + "." + case.get("name", "?"))
            elif case.get("result") == "SKIPPED":
                skipped += 1
            else:
                passed += 1
    return run, passed, skipped, failed, names


def tail(path, lines=20):
    try:
        with open(path, errors="replace") as f:
            return f.read().splitlines()[-lines:]
    except OSError:
        return ["(no log)"]


def main(programs):
    totals = [0, 0, 0, 0]
    problems = []  # (log, why)
    print()
    print("%-26s %7s %7s %7s %7s" % ("test program", "run", "passed", "skipped", "failed"))
    for program in programs:
        name = os.path.basename(program)
        counts = [0, 0, 0, 0]
        unreported = []
        for log in logs_of(program):
            status = read_status(log)
            report = count_report(log[:-4] + ".json")
            if report is None:
                unreported.append(log)
                problems.append((log, "ended without its report (exit status %s)" % ("?" if status is None else status)))
                continue
            for i in range(4):
                counts[i] += report[i]
            if report[3]:
                problems.append((log, "%d case%s failed: %s" % (report[3], "" if report[3] == 1 else "s",
                                                                 ", ".join(report[4]))))
            elif status != 0:
                problems.append((log, "the process ended with exit status %s after its cases ran"
                                 % ("?" if status is None else status)))
        if unreported:
            print("%-26s %s" % (name, "ended without its report: see " + ", ".join(unreported)))
            continue
        print("%-26s %7d %7d %7d %7d" % (name, *counts))
        for i in range(4):
            totals[i] += counts[i]
    print("%-26s %7d %7d %7d %7d" % ("total", *totals))
    print()
    print("tests: %d passed, %d failed, %d skipped" % (totals[1], totals[3], totals[2]))
    for log, why in problems:
        print()
        print("test: %s: %s:" % (log, why))
        for line in tail(log):
            print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
