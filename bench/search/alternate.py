#!/usr/bin/env python3
"""Runs commands in turn, round after round, and prints each one's median
wall-clock seconds (output thrown away; one warm-up round first).

    alternate.py ROUNDS NAME=COMMAND [NAME=COMMAND]...

COMMAND is split as a shell would split it (no pipes or redirections).
With KIN_COLD=1 the page cache is dropped before every run (needs root);
the figures are then cold-cache ones. KIN_WARMUP=0 leaves the warm-up round
out, for a caller that warmed the cache itself and whose runs are long.
With KIN_SPREAD=1 the fastest and slowest run follow the median.
With KIN_PEAK=1 every run goes through GNU time (/usr/bin/time), and a third
column gives each command's largest peak resident memory in KiB.
"""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("1\n")


def run(command, peak):
    """Seconds and peak resident KiB (0 unless asked) of one run."""
    argv = shlex.split(command)
    if not peak:
        t0 = time.monotonic()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.monotonic() - t0, 0
    # GNU time forks from a small process of its own; a child of this
    # interpreter would count the interpreter's pages in its peak.
    with tempfile.NamedTemporaryFile("r") as out:
        t0 = time.monotonic()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t = time.monotonic() - t0
        lines = out.read().split()
    return t, int(lines[-1]) if lines and lines[-1].isdigit() else 0


def main():
    rounds = int(sys.argv[1])
    cases = [arg.split("=", 1) for arg in sys.argv[2:]]
    cold = os.environ.get("KIN_COLD") == "1"
    peak = os.environ.get("KIN_PEAK") == "1"
    spread = os.environ.get("KIN_SPREAD") == "1"
    warmup = 0 if cold or os.environ.get("KIN_WARMUP") == "0" else 1
    times = {name: [] for name, _ in cases}
    peaks = {name: 0 for name, _ in cases}
    for r in range(rounds + warmup):
        for name, command in cases:
            if cold:
                drop_caches()
            t, kib = run(command, peak)
            peaks[name] = max(peaks[name], kib)
            if r >= warmup:
                times[name].append(t)
    for name, _ in cases:
        line = "%s %.3f" % (name, statistics.median(times[name]))
        if spread:
            line += " %.3f-%.3f" % (min(times[name]), max(times[name]))
        print(line + (" %d" % peaks[name] if peak else ""))


if __name__ == "__main__":
    main()
