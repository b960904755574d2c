#!/usr/bin/env python3
"""Bytes read by a command and everything it starts.

    readbytes.py [--cold] OUT COMMAND [ARG]...

Runs COMMAND with its output into OUT and prints "RCHAR READ_BYTES": the
growth of this process's own /proc/self/io across the run. A child's counts
join its parent's when the parent waits for it, so they hold the whole tree
of processes that were waited for (a pipeline's reads of its pipes included).
rchar counts what read calls returned, page cache or not; read_bytes what was
fetched from the disk, which only a cold run shows: --cold drops the page
cache first (needs root).
"""
import os
import subprocess
import sys


def counters():
    with open("/proc/self/io") as f:
        return {k: int(v) for k, v in (line.split(":") for line in f)}


def main():
    args = sys.argv[1:]
    cold = args[:1] == ["--cold"]
    if cold:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    if cold:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("1\n")
    before = counters()
    with open(args[0], "wb") as out:
        subprocess.run(args[1:], stdout=out, stderr=subprocess.STDOUT)
    after = counters()
    print("%d %d" % (after["rchar"] - before["rchar"], after["read_bytes"] - before["read_bytes"]))


if __name__ == "__main__":
    main()
