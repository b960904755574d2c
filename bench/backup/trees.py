#!/usr/bin/env python3
"""The two trees of the backup benchmark.

    trees.py source DEST FILES SEED MAX_BYTES
        copies FILES regular files, drawn with SEED from /usr/share, /usr/lib
        and /usr/include, into DEST (share/..., lib/..., include/...), at most
        MAX_BYTES in all and none above 16 MiB; links and special files are
        left out, and so is whatever cannot be read.
    trees.py damage BACKUP COUNT SEED RECORD
        damages BACKUP (a copy of the source) with SEED: COUNT files each
        deleted, corrupted in one byte with the modification time put back,
        truncated, renamed, moved to another folder and touched (time changed,
        bytes kept), and COUNT new files added; RECORD (JSON) lists each change.
"""
import json
import os
import random
import shutil
import stat
import sys

ROOTS = ["/usr/share", "/usr/lib", "/usr/include"]
LARGEST = 16 << 20
KINDS = ["deleted", "corrupted", "truncated", "renamed", "moved", "touched"]


def candidates():
    """(path, size) of every regular file below the roots, sorted."""
    found = []
    for root in ROOTS:
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            for name in names:
                path = os.path.join(folder, name)
                try:
                    st = os.lstat(path)
                except OSError:
                    continue
                if stat.S_ISREG(st.st_mode) and st.st_size <= LARGEST:
                    found.append((path, st.st_size))
    found.sort()
    return found


def copy_one(path, dest):
    """Copies one file with its times; the mode keeps the owner able to read
    and write it (the damage writes in place) and loses set-id bits."""
    st = os.lstat(path)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(path, "rb") as src, open(dest, "wb") as out:
        shutil.copyfileobj(src, out, 1 << 20)
    os.chmod(dest, (st.st_mode & 0o777) | 0o600)
    os.utime(dest, ns=(st.st_atime_ns, st.st_mtime_ns))
    return os.lstat(dest).st_size


def make_source(dest, files, seed, max_bytes):
    found = candidates()
    random.Random(seed).shuffle(found)
    taken = total = 0
    for path, size in found:
        if taken == files:
            break
        if total + size > max_bytes:
            continue
        target = os.path.join(dest, os.path.relpath(path, "/usr"))
        try:
            total += copy_one(path, target)
        except OSError:
            if os.path.exists(target):
                os.remove(target)
            continue
        taken += 1
    folders = sum(len(d) for _, d, _ in os.walk(dest)) + 1
    print("source: %d files, %.2f GiB, %d folders, drawn from %d files of %s%s" % (
        taken, total / 2**30, folders, len(found), ", ".join(ROOTS),
        "" if taken == files else " (fewer than the %d asked for)" % files))


def listing(root):
    files, folders = [], []
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        rel = os.path.relpath(folder, root)
        folders.append(rel)
        for name in sorted(names):
            path = os.path.join(folder, name)
            files.append((os.path.normpath(os.path.join(rel, name)), os.lstat(path).st_size))
    return files, folders


def free_name(folder, name, prefix):
    while os.path.lexists(os.path.join(folder, name)):
        name = prefix + name
    return name


def damage(backup, count, seed, record):
    rng = random.Random(seed)
    files, folders = listing(backup)
    order = files[:]
    rng.shuffle(order)
    picks = {kind: [] for kind in KINDS}
    for rel, size in order:
        for kind in KINDS:
            if len(picks[kind]) < count and (size > 0 or kind not in ("corrupted", "truncated")):
                picks[kind].append((rel, size))
                break
        if all(len(picks[kind]) == count for kind in KINDS):
            break
    changes = []
    for kind in KINDS:
        for rel, size in picks[kind]:
            path = os.path.join(backup, rel)
            now = rel
            if kind == "deleted":
                os.remove(path)
                now = None
            elif kind == "corrupted":
                st = os.stat(path)
                at = rng.randrange(size)
                with open(path, "r+b") as f:
                    f.seek(at)
                    byte = f.read(1)[0]
                    f.seek(at)
                    f.write(bytes([byte ^ rng.randrange(1, 256)]))
                os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
            elif kind == "truncated":
                os.truncate(path, rng.randrange(size))
            elif kind == "renamed":
                folder, name = os.path.split(rel)
                now = os.path.join(folder, free_name(os.path.join(backup, folder),
                                                     "renamed-" + name, "renamed-"))
                os.rename(path, os.path.join(backup, now))
            elif kind == "moved":
                folder, name = os.path.split(rel)
                others = [f for f in folders if os.path.normpath(f) != os.path.normpath(folder or ".")]
                into = rng.choice(others) if others else folder
                now = os.path.normpath(os.path.join(
                    into, free_name(os.path.join(backup, into), name, "moved-")))
                os.rename(path, os.path.join(backup, now))
            elif kind == "touched":
                st = os.stat(path)
                os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + 86400 * 10**9))
            changes.append({"kind": kind, "path": rel, "now": now})
    for i in range(count):
        into = rng.choice(folders)
        name = free_name(os.path.join(backup, into), "added-%05d.bin" % i, "added-")
        now = os.path.normpath(os.path.join(into, name))
        with open(os.path.join(backup, now), "wb") as f:
            f.write(rng.randbytes(rng.randrange(1, 1 << 16)))
        changes.append({"kind": "added", "path": None, "now": now})
    with open(record, "w") as f:
        json.dump(changes, f, indent=0)
    counts = {kind: sum(1 for c in changes if c["kind"] == kind) for kind in KINDS + ["added"]}
    print("damage (seed %d): " % seed + ", ".join("%d %s" % (n, k) for k, n in counts.items()))


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "source":
        make_source(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif len(sys.argv) == 6 and sys.argv[1] == "damage":
        damage(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
