#!/usr/bin/env python3
"""Runs commands in turn, round after round, and prints each one's median
wall-clock seconds (output thrown away; one warm-up round first).

    alternate.py ROUNDS NAME=COMMAND [NAME=COMMAND]...

COMMAND is split as a shell would split it (no pipes or redirections).
With KIN_COLD=1 the page cache is dropped before every run (needs root);
the figures are then cold-cache ones.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("1\n")


def main():
    rounds = int(sys.argv[1])
    cases = [arg.split("=", 1) for arg in sys.argv[2:]]
    cold = os.environ.get("KIN_COLD") == "1"
    times = {name: [] for name, _ in cases}
    for r in range(rounds + (0 if cold else 1)):
        for name, command in cases:
            if cold:
                drop_caches()
            t0 = time.monotonic()
            subprocess.run(shlex.split(command), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            t = time.monotonic() - t0
            if cold or r > 0:
                times[name].append(t)
    for name, _ in cases:
        print("%s %.3f" % (name, statistics.median(times[name])))


if __name__ == "__main__":
    main()
