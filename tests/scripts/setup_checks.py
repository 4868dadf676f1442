#!/usr/bin/env python3
"""scripts/setup.sh with apt's lock held by another apt: apt-get is asked to wait for the
lock (DPkg::Lock::Timeout) and the script says so; when apt-get still fails, the script
says what to do instead of stopping with apt's message alone. dpkg and apt-get are stand-ins
on the PATH (every package missing; apt-get notes its arguments and answers as told).

  setup_checks.py <project folder>
"""
import os
import subprocess
import sys
import tempfile


def main():
    project = sys.argv[1]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="setup-") as folder:
        calls = os.path.join(folder, "calls")
        for name, body in {"dpkg": "exit 1\n",
                           "apt-get": 'echo "$*" >> "%s"\nexit "${FAKE_APT_STATUS:-0}"\n' % calls,
                           "id": 'echo 0\n',
                           "sudo": '"$@"\n'}.items():
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)
        env = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""), KOVA_APT_LOCK_WAIT="30")
        script = os.path.join(project, "scripts", "setup.sh")

        done = subprocess.run(["bash", script], env=env, capture_output=True, text=True)
        check(done.returncode == 0, "setup succeeds when apt-get does (exit %d)" % done.returncode)
        check("apt waits for it, up to 30 seconds" in done.stdout, "setup says that apt waits for its lock")
        lines = open(calls).read().splitlines() if os.path.exists(calls) else []
        check(len(lines) == 2 and all(line.startswith("-o DPkg::Lock::Timeout=30 ") for line in lines),
              "update and install wait for the lock: %r" % lines)

        os.remove(calls)
        env["FAKE_APT_STATUS"] = "100"
        held = subprocess.run(["bash", script], env=env, capture_output=True, text=True)
        check(held.returncode == 100, "setup ends with apt-get's status (exit %d)" % held.returncode)
        check("setup: apt-get could not install" in held.stderr and "run scripts/setup.sh again" in held.stderr,
              "setup says what to do: %r" % held.stderr)
    for what in failures:
        print("FAILED: " + what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
