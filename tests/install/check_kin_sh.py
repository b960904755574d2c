#!/usr/bin/env python3
"""kin.sh installs what is missing while another package manager holds dpkg's
lock, as unattended upgrades do on a desktop just started: it says once that it
waits, calls apt-get only when the lock is free, and tells apt-get to wait too.

    check_kin_sh.py KIN_SH

The lock is a file of the test's own, laid over /var/lib/dpkg/lock-frontend in
a mount namespace, so the machine's package manager is never held up; apt-get,
dpkg-query, git and clang-format are stand-ins that only write down their calls.
Needs root (for the namespace); otherwise it says why and is skipped."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
LOCK = "/var/lib/dpkg/lock-frontend"
WAITING = "kin.sh: another package manager is at work; waiting for it"
STUBS = {
    # Every package is missing, so kin.sh goes to apt-get.
    "dpkg-query": "exit 1",
    "apt-get": 'echo "$(date +%s.%N) $*" >>"$KIN_TEST_LOG"',
    "git": "exit 0",
    "clang-format": "exit 0",
}


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIPPED)


def run_kin_sh(kin_sh, work, lock_file, hold):
    """Runs kin.sh format-check with the stand-ins; with hold, the lock is held
    until kin.sh says it waits. Returns (status, stderr, release time, calls)."""
    log = os.path.join(work, "apt-get.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, PATH=os.path.join(work, "bin") + ":" + os.environ["PATH"],
               KIN_TEST_LOG=log)
    script = 'mount --bind "$1" %s && exec "$2" format-check' % LOCK
    lock = open(lock_file, "w")
    if hold:
        fcntl.lockf(lock, fcntl.LOCK_EX)
    p = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                          "sh", lock_file, kin_sh], env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    err = []
    released = None
    try:
        for line in p.stderr:
            err.append(line)
            if hold and released is None and line.startswith(WAITING):
                released = time.time()
                fcntl.lockf(lock, fcntl.LOCK_UN)
        status = p.wait(timeout=120)
    finally:
        lock.close()
        if p.poll() is None:
            p.kill()
            p.wait()
    calls = []
    if os.path.exists(log):
        with open(log) as f:
            calls = [(float(line.split(" ", 1)[0]), line.split(" ", 1)[1].strip()) for line in f]
    return status, "".join(err), released, calls


def main():
    kin_sh = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        skip("needs root, to lay a lock of its own over %s in a mount namespace" % LOCK)
    if not os.path.exists(LOCK):
        skip("%s is not there (no dpkg)" % LOCK)
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        skip("no mount namespace can be made here")
    work = tempfile.mkdtemp(prefix="kin-sh-")
    failed = 0
    try:
        os.mkdir(os.path.join(work, "bin"))
        for name, body in STUBS.items():
            path = os.path.join(work, "bin", name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(path, 0o755)
        lock_file = os.path.join(work, "lock-frontend")

        for hold in (True, False):
            name = "dpkg's lock held by another" if hold else "dpkg's lock free"
            status, err, released, calls = run_kin_sh(kin_sh, work, lock_file, hold)
            problems = []
            if status != 0:
                problems.append("exit status %d" % status)
            said = err.count(WAITING)
            if said != (1 if hold else 0):
                problems.append("said %d times that it waits" % said)
            verbs = [next((w for w in c.split() if w in ("update", "install")), c) for _, c in calls]
            if verbs != ["update", "install"]:
                problems.append("apt-get calls: %r" % [c for _, c in calls])
            if not all("-o DPkg::Lock::Timeout=600" in c for _, c in calls):
                problems.append("apt-get not told to wait for the lock: %r" % [c for _, c in calls])
            if hold and released is not None and calls and calls[0][0] < released:
                problems.append("apt-get ran before the lock was free")
            print(("FAIL " if problems else "PASS ") + name)
            for problem in problems:
                print("     " + problem)
            if problems:
                print("     stderr: %r" % err[-2000:])
                failed += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (2 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
