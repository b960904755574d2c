#!/usr/bin/env python3
"""The answer the backup benchmark expects, found without kin-search.

    expected.py expect SOURCE BACKUP RECORD OUT
        SHA-256 of every file of both trees (on 8 processes); writes to OUT
        the source files whose digest is that of no backup file, under any
        name, as SOURCE/PATH each ending in NUL, sorted; tells how that
        stands against the damage RECORD (trees.py damage).
    expected.py check OUT ANSWER BACKUP [--lines]
        compares ANSWER (paths ending in NUL, or in line feeds with --lines)
        with OUT; prints OK, or each path found in only one of them with its
        size and digest, and for one named wrongly the backup files that hold
        its bytes. Exit status 0 when they agree, 1 when not.
"""
import hashlib
import json
import multiprocessing
import os
import sys
import time


def digest(path):
    h = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            while chunk := f.read(1 << 20):
                h.update(chunk)
    except OSError:
        return path, None
    return path, h.digest()


def files_of(root):
    for folder, _, names in os.walk(root):
        for name in names:
            yield os.path.join(folder, name)


def digests(pool, root):
    found = dict(pool.imap_unordered(digest, files_of(root), chunksize=64))
    unread = sorted(p for p, d in found.items() if d is None)
    for path in unread:
        print("expected.py: cannot read %s" % path, file=sys.stderr)
    return {p: d for p, d in found.items() if d is not None}


def expect(source, backup, record, out):
    t0 = time.monotonic()
    source = os.fsencode(source)
    backup = os.fsencode(backup)
    with multiprocessing.Pool(8) as pool:
        ours = digests(pool, source)
        theirs = digests(pool, backup)
    hashed = len(ours) + len(theirs)
    theirs = set(theirs.values())
    missing = sorted(p for p, d in ours.items() if d not in theirs)
    with open(out, "wb") as f:
        f.write(b"".join(p + b"\0" for p in missing))
    with open(record) as f:
        changes = json.load(f)
    lost = {os.path.join(source, os.fsencode(c["path"]))
            for c in changes if c["kind"] in ("deleted", "corrupted", "truncated")}
    print("expected: %d source files have no identical copy in the backup "
          "(SHA-256 of %d files in %.1f s)" % (len(missing), hashed, time.monotonic() - t0))
    print("  the damage predicts %d (deleted, corrupted or truncated); %d of them have "
          "their bytes elsewhere in the backup" % (len(lost), len(lost - set(missing))))
    strays = sorted(set(missing) - lost)
    for path in strays:
        print("  NOT PREDICTED by the damage: %s" % os.fsdecode(path))


def describe(path):
    try:
        size = os.lstat(path).st_size
    except OSError:
        return "%s (no such file)" % os.fsdecode(path)
    d = digest(path)[1]
    return "%s (%d bytes, sha256 %s)" % (os.fsdecode(path), size, d.hex() if d else "unreadable")


def copies(path, backup):
    """The backup files with the bytes of path (the first three)."""
    size = os.lstat(path).st_size
    want = digest(path)[1]
    found = [p for p in files_of(os.fsencode(backup))
             if os.lstat(p).st_size == size and digest(p)[1] == want]
    return ", ".join(os.fsdecode(p) for p in found[:3]) or "none"


def check(out, answer, backup, lines):
    with open(out, "rb") as f:
        want = set(p for p in f.read().split(b"\0") if p)
    with open(answer, "rb") as f:
        got = set(p for p in f.read().split(b"\n" if lines else b"\0") if p)
    if want == got:
        print("OK (%d files)" % len(got))
        return 0
    print("DIFFERENT: %d expected and not named, %d named and not expected" %
          (len(want - got), len(got - want)))
    for path in sorted(want - got):
        print("  not named:      " + describe(path))
    for path in sorted(got - want):
        print("  named wrongly:  " + describe(path))
        if os.path.lexists(path):
            print("    its bytes in the backup: " + copies(path, backup))
    return 1


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "expect":
        expect(*sys.argv[2:])
    elif len(sys.argv) in (5, 6) and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:] == ["--lines"]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
