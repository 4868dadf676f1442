#!/usr/bin/env python3
"""scripts/demo.sh shows its build as it goes: the build tool's own progress lines reach the
demo's output, after a line that says what is being built and before the install, and a build
that fails shows its failing step and error, then one line that the demo stops there, and
nothing after it runs; a build stopped by an interrupt (Ctrl-C) is said to be interrupted,
not to have failed, and the demo ends as interrupted (exit 130).

The demo runs from a copy of its script in a folder of the check's own, with stand-ins: the
set-up script does nothing, `cmake` (first on the PATH) answers the configure step and plays a
build that prints progress lines (and, asked to, fails as a compiler error makes it fail),
and the host in build/default answers each command with a line of the job's commands. No
real build runs.

  demo_output_checks.py <project folder>
"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

FAKE_CMAKE = """#!/bin/sh
case "$1" in
  --preset) echo "-- Configuring done"; exit 0 ;;
  --build)
    echo "[1/3] Building CXX object tools/drvhost/CMakeFiles/drvhost.dir/main.cpp.o"
    if [ -n "${DEMO_CHECK_INTERRUPT:-}" ]; then
      # Ctrl-C: the terminal interrupts the demo and the build alike; ninja stops and fails.
      kill -INT "$PPID"
      echo "ninja: build stopped: interrupted by user."
      exit 2
    fi
    if [ -n "${DEMO_CHECK_FAIL:-}" ]; then
      echo "FAILED: tools/drvhost/CMakeFiles/drvhost.dir/main.cpp.o"
      echo "tools/drvhost/main.cpp:1:1: error: expected unqualified-id before 'return'"
      echo "ninja: build stopped: subcommand failed."
      exit 1
    fi
    echo "[2/3] Linking CXX shared library src/code32/gr2k/Rendara.so"
    echo "[3/3] Linking CXX executable tools/drvhost/drvhost"
    exit 0 ;;
esac
echo "cmake stand-in: unexpected arguments $*" >&2
exit 3
"""

FAKE_HOST = """#!/bin/sh
echo "host stand-in: $1"
echo "@PJL SET DUPLEX=ON"
"""


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def run_demo(project, folder, fail, interrupt=False):
    """Runs the copy of the demo in `folder` with the stand-ins; its exit code and its output
    (standard output and error in one, in the order written)."""
    scripts = os.path.join(folder, "scripts")
    os.makedirs(scripts, exist_ok=True)
    shutil.copy(os.path.join(project, "scripts", "demo.sh"), scripts)
    executable(os.path.join(scripts, "setup.sh"), "#!/bin/sh\nexit 0\n")
    bin_folder = os.path.join(folder, "bin")
    os.makedirs(bin_folder, exist_ok=True)
    executable(os.path.join(bin_folder, "cmake"), FAKE_CMAKE)
    host_folder = os.path.join(folder, "build", "default", "tools", "drvhost")
    os.makedirs(host_folder, exist_ok=True)
    executable(os.path.join(host_folder, "drvhost"), FAKE_HOST)
    env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ.get("PATH", ""))
    env.pop("DEMO_CHECK_FAIL", None)
    env.pop("DEMO_CHECK_INTERRUPT", None)
    if fail:
        env["DEMO_CHECK_FAIL"] = "1"
    if interrupt:
        env["DEMO_CHECK_INTERRUPT"] = "1"
    # Every signal at its default and none blocked, whatever the check was started with (a
    # background job has SIGINT ignored).
    def defaults():
        for sig in signal.valid_signals():
            if sig not in (signal.SIGKILL, signal.SIGSTOP):
                try:
                    signal.signal(sig, signal.SIG_DFL)
                except (OSError, ValueError):
                    pass
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
    run = subprocess.run(["bash", os.path.join(scripts, "demo.sh")], cwd=folder, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, preexec_fn=defaults, timeout=600)
    return run.returncode, run.stdout


def main():
    project = os.path.abspath(sys.argv[1])
    failures = []

    def check(condition, what, output):
        if not condition:
            failures.append("%s; the demo said:\n%s" % (what, output))

    with tempfile.TemporaryDirectory(prefix="kova-demo-check-") as folder:
        code, out = run_demo(project, os.path.join(folder, "builds"), fail=False)
        lines = out.splitlines()
        check(code == 0, "a demo whose build succeeds ends with exit code %d" % code, out)
        steps = [i for i, line in enumerate(lines) if line.startswith("[")]
        said = [i for i, line in enumerate(lines) if line.startswith("== build")]
        install = [i for i, line in enumerate(lines) if line.startswith("== install")]
        check(len(steps) == 3, "the build's progress lines do not reach the demo's output (%d of 3)" % len(steps), out)
        check(said and steps and said[0] < steps[0], "no line says what is being built before the build's steps", out)
        check(install and steps and steps[-1] < install[0], "the build's steps do not come before the install", out)

        code, out = run_demo(project, os.path.join(folder, "fails"), fail=True)
        check(code != 0, "a demo whose build fails ends with exit code 0", out)
        check("FAILED: tools/drvhost/CMakeFiles/drvhost.dir/main.cpp.o" in out and
              "main.cpp:1:1: error: expected unqualified-id" in out,
              "a failing build's step and error do not show", out)
        check("demo: the build failed" in out and out.rstrip().splitlines()[-1].startswith("demo: the build failed"),
              "a failing build does not end the demo with a line that says so", out)
        check("== install" not in out and "host stand-in" not in out, "the demo goes on after a failed build", out)

        code, out = run_demo(project, os.path.join(folder, "interrupted"), fail=False, interrupt=True)
        check(code == 130, "a demo whose build was interrupted ends with exit code %d, not 130" % code, out)
        check("demo: the build failed" not in out, "an interrupted build is said to have failed", out)
        check(out.rstrip().splitlines()[-1].startswith("demo: the build was interrupted"),
              "an interrupted build does not end the demo with a line that says so", out)
        check("== install" not in out and "host stand-in" not in out, "the demo goes on after an interrupted build",
              out)

    for failure in failures:
        print(failure)
    if not failures:
        print("scripts/demo.sh shows its build's progress as it goes, and a failing build's error")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
