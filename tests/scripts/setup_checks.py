#!/usr/bin/env python3
"""scripts/setup.sh with apt's lock held by another apt: apt-get is asked to wait for the
lock (DPkg::Lock::Timeout) and the script says so; when apt-get still fails, the script
says what to do instead of stopping with apt's message alone. dpkg and apt-get are stand-ins
on the PATH (every package missing; apt-get notes its arguments and answers as told).

Then the real apt-get against a held package-lists lock, which apt-get does not wait for by
itself: in a user and mount namespace of the check's own (unshare -rm), private empty copies
of apt's and dpkg's state folders are bind-mounted over the machine's, a child of the check
holds the lists lock, and setup.sh must wait for it and say so, or give up after its bound
naming the lock. Nothing outside the namespace is mounted, locked or ended.

  setup_checks.py <project folder>
"""
import fcntl
import os
import subprocess
import sys
import tempfile
import time

LISTS_LOCK = "/var/lib/apt/lists/lock"


def hold_lists_lock(ready, release):
    """The child that holds the lists lock (as another apt would) until the file `release`
    is made (or it is ended; at most ten minutes)."""
    with open(LISTS_LOCK, "w") as lock:
        fcntl.lockf(lock, fcntl.LOCK_EX)
        open(ready, "w").close()
        for _ in range(6000):
            if os.path.exists(release):
                break
            time.sleep(0.1)
    return 0


def inside(outer_namespace, folder, project):
    """Runs in the namespace of the check's own: mounts the private state, holds the lock and
    runs setup.sh. The failures, one a line, on stdout."""
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    # Only in a mount namespace other than the one the check was started in, mapped to one
    # user (the check's own), is anything mounted.
    own = os.readlink("/proc/self/ns/mnt") != outer_namespace
    with open("/proc/self/uid_map") as f:
        mapped = f.read().split()
    if not own or len(mapped) != 3 or mapped[0] != "0" or mapped[2] != "1":
        print("not in a namespace of the check's own (mount namespace %s, user map %r)" % (own, mapped))
        return 1
    private = {"lists/partial": None, "dpkg/updates": None, "dpkg/info": None, "cache/archives/partial": None,
               "sources": None}
    for sub in private:
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    open(os.path.join(folder, "dpkg", "status"), "w").close()  # no package installed
    with open(os.path.join(folder, "apt.conf"), "w") as f:
        # apt's download sandbox user does not exist in the namespace.
        f.write('APT::Sandbox::User "root";\n')
    for source, target in (("lists", "/var/lib/apt/lists"), ("dpkg", "/var/lib/dpkg"), ("cache", "/var/cache/apt"),
                           ("sources", "/etc/apt/sources.list.d")):
        subprocess.run(["mount", "--bind", os.path.join(folder, source), target], check=True)
    if os.path.exists("/etc/apt/sources.list"):
        empty = os.path.join(folder, "sources.list")
        open(empty, "w").close()
        subprocess.run(["mount", "--bind", empty, "/etc/apt/sources.list"], check=True)
    env = dict(os.environ, APT_CONFIG=os.path.join(folder, "apt.conf"))
    script = os.path.join(project, "scripts", "setup.sh")
    # The holder lets the lock go once setup says that it waits (released), or not before
    # setup has given up (still held): no step depends on how fast the machine is. The bound
    # of the released case is one that a busy machine keeps.
    waiting = "holds %s; waiting for it" % LISTS_LOCK
    for case, bound in (("released", 300), ("still held", 3)):
        ready = os.path.join(folder, "ready-" + case.replace(" ", "-"))
        release = os.path.join(folder, "release-" + case.replace(" ", "-"))
        holder = subprocess.Popen([sys.executable, __file__, "--hold", ready, release])
        try:
            while not os.path.exists(ready) and holder.poll() is None:
                time.sleep(0.05)
            env["KOVA_APT_LOCK_WAIT"] = str(bound)
            with tempfile.TemporaryFile(mode="w+") as errors:
                setup = subprocess.Popen(["bash", script], env=env, stdout=subprocess.PIPE, stderr=errors, text=True)
                out = ""
                for line in setup.stdout:
                    out += line
                    if case == "released" and waiting in line:
                        open(release, "w").close()
                setup.wait()
                errors.seek(0)
                run = subprocess.CompletedProcess(setup.args, setup.returncode, out, errors.read())
        finally:
            holder.kill()
            holder.wait()
        said = run.stdout + run.stderr
        check(waiting in run.stdout,
              "%s: setup says that it waits for the lists lock: %r" % (case, said))
        if case == "released":
            # The lists are updated once the lock is free; the install then fails only because
            # the private lists know no package.
            check("Could not get lock" not in run.stderr and "Unable to locate package" in run.stderr,
                  "released: apt-get ran past the lock: %r" % said)
        else:
            check(run.returncode != 0 and "still holds %s after 3 seconds" % LISTS_LOCK in run.stderr,
                  "still held: setup gives up after its bound, naming the lock: %r" % said)
        check(run.returncode != 0 and "setup: apt-get could not install" in run.stderr,
              "%s: setup ends with what to do (exit %d)" % (case, run.returncode))
    for what in failures:
        print(what)
    return 0


def real_apt(failures):
    if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
        print("skipped: the real apt-get against a held lists lock needs a user namespace (unshare -rm)")
        return
    if subprocess.run(["sh", "-c", "command -v apt-get"], capture_output=True).returncode != 0:
        print("skipped: no apt-get on this machine")
        return
    with tempfile.TemporaryDirectory(prefix="setup-apt-") as folder:
        run = subprocess.run(["unshare", "-rm", sys.executable, __file__, "--inside",
                              os.readlink("/proc/self/ns/mnt"), folder, sys.argv[1]],
                             capture_output=True, text=True)
        failures.extend(line for line in run.stdout.splitlines() if line)
        if run.returncode != 0:
            failures.append("the check in its namespace failed (exit %d): %s" % (run.returncode, run.stderr))


def main():
    if sys.argv[1] == "--hold":
        return hold_lists_lock(sys.argv[2], sys.argv[3])
    if sys.argv[1] == "--inside":
        return inside(sys.argv[2], sys.argv[3], sys.argv[4])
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
        check("this waits for it, up to 30 seconds" in done.stdout, "setup says that it waits for apt's locks")
        lines = open(calls).read().splitlines() if os.path.exists(calls) else []
        check(len(lines) == 2 and all(line.startswith("-o DPkg::Lock::Timeout=") and
                                      0 < int(line.split()[1].split("=")[1]) <= 30 for line in lines),
              "update and install wait for dpkg's lock within the bound: %r" % lines)

        os.remove(calls)
        env["FAKE_APT_STATUS"] = "100"
        held = subprocess.run(["bash", script], env=env, capture_output=True, text=True)
        check(held.returncode == 100, "setup ends with apt-get's status (exit %d)" % held.returncode)
        check("setup: apt-get could not install" in held.stderr and "run scripts/setup.sh again" in held.stderr,
              "setup says what to do: %r" % held.stderr)
    real_apt(failures)
    for what in failures:
        print("FAILED: " + what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
