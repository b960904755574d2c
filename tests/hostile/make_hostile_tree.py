#!/usr/bin/env python3
"""Builds folder trees that a file comparer meets on real disks, and worse.

    make_hostile_tree.py ROOT [--small] [--no-mount]   a source and a target tree
    make_hostile_tree.py ROOT --faults                  files for the run-time fault tests
    make_hostile_tree.py ROOT --load N                  N files, mostly empty, for the benchmark
    make_hostile_tree.py ROOT --cleanup                 unmount what was mounted, remove ROOT

ROOT must not exist yet (except with --cleanup). Everything but creation times
and the times of folders is the same on every run. A manifest of what was made
(and of what was skipped, with the reason) is written to ROOT/manifest.json.
"""

import argparse
import errno
import json
import os
import random
import shutil
import socket
import stat
import subprocess
import sys

FULL_WIDE = 200_000
FULL_DEEP = 10_000
SMALL_WIDE = 64
SMALL_DEEP = 40

# Access times are put far in the past, so that a read under relatime would move them.
PAST_ATIME_NS = 978_307_200 * 10**9  # 2001-01-01
BASE_MTIME = 1_400_000_000
HUGE_SIZE = 4 * 2**30 + 1
BLOCK_PLUS = 2**20 + 1


def _bytes_of(seed, size):
    return random.Random(seed).randbytes(size)


class Builder:
    def __init__(self, root):
        self.root = os.fsencode(os.path.abspath(root))
        self.manifest = {"skipped": [], "mounts": [], "locked": [], "unreadable_dirs": []}

    def path(self, rel):
        rel = os.fsencode(rel)
        return self.root + b"/" + rel if rel else self.root

    def folder(self, rel):
        os.makedirs(self.path(rel), exist_ok=True)

    def file(self, rel, data=b"", mtime=None):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        if mtime is not None:
            self.mtime(rel, mtime)

    def mtime(self, rel, seconds, nanos=0):
        ns = seconds * 10**9 + nanos
        os.utime(self.path(rel), ns=(PAST_ATIME_NS, ns), follow_symlinks=False)

    def skip(self, what, reason):
        self.manifest["skipped"].append({"what": what, "reason": reason})

    def write_manifest(self):
        with open(self.path("manifest.json"), "w", encoding="utf-8") as f:
            json.dump(self.manifest, f, indent=1)


def _odd_names():
    """Names a shell script would trip over; each is a file in odd/ of both trees."""
    names = [
        b"tab\tname.txt",
        b"new\nline.txt",
        b"back\\slash.txt",
        b"-rf",
        b"--help",
        b"-",
        b" leading space",
        b"trailing space ",
        b"*?[glob].txt",
        b"quote'\"mark",
        b"caf\xe9.txt",           # Latin-1, not UTF-8
        b"\xff\xfe.bin",
        b"\xed\xa0\x80.txt",      # an encoded surrogate, not valid UTF-8
        b"n" * 251 + b".txt",     # 255 bytes
        "é".encode() * 125 + b".txtx",  # 255 bytes of two-byte letters
    ]
    assert all(len(n) <= 255 for n in names)
    return names


def build_pair(root, small=False, mount=True):
    """The source tree ROOT/src and the target tree ROOT/tgt."""
    b = Builder(root)
    os.mkdir(b.root)
    os.chmod(b.root, 0o755)
    wide = SMALL_WIDE if small else FULL_WIDE
    deep = SMALL_DEEP if small else FULL_DEEP
    b.manifest.update({"small": small, "wide": wide, "deep": deep})

    for side in ("src", "tgt"):
        other = side == "tgt"
        s = side + "/"
        # Names and extensions, cut at the last dot, compared ignoring case.
        plain = {
            "Report.DOC" if not other else "report.doc": b"report body\n",
            ".profile" if not other else ".bashrc": b"profile\n",
            "README": b"read me\n",
            "README." if other else "README.md": b"read me too\n",
            "archive.tar.gz": b"archive" if not other else b"ARCHIVE",
            "noext" if not other else "NoExt": b"",
            "notes.txt": b"notes " + side.encode(),
            ".hidden": b"hidden\n",
        }
        for name, data in plain.items():
            b.file(s + "plain/" + name, data, BASE_MTIME)
        # Unicode names in other cases, and bytes names.
        cased = ["Ärger.txt", "ωmega.TXT", "café.txt", "ÉTÉ.Md"] if not other else \
                ["äRGER.TXT", "ΩMEGA.txt", "CAFÉ.TXT", "été.mD"]
        # Names equal only as text is read: composed against decomposed, sharp s
        # against SS, final sigma, a ligature, dotted capital I against i and dot
        # (not against I). Letters that Python's and ICU's tables both know.
        cased += ["Cafe\u0301 au lait.txt", "Stra\u00dfe.doc", "\u00c5ngstr\u00f6m.PDF",
                  "\u03bf\u03b4\u03bf\u03c2.txt", "\ufb01le.txt", "\u0130stanbul.txt"] if not other else \
                 ["CAF\u00c9 AU LAIT.txt", "STRASSE.DOC", "A\u030angstro\u0308m.pdf",
                  "\u039f\u0394\u039f\u03a3.TXT", "FILE.txt", "i\u0307stanbul.txt", "ISTANBUL.txt"]
        for name in cased:
            b.file(s + "case/" + name, b"case\n", BASE_MTIME + 1)
        for name in ([b"caf\xe9.dat", b"Mixed\xff.DAT"] if not other else
                     [b"CAF\xe9.DAT", b"mIXED\xff.dat", "caf\xe9.dat".encode()]):
            b.file(b"%s/case/%s" % (side.encode(), name), b"bytes\n", BASE_MTIME + 1)

        for i, name in enumerate(_odd_names()):
            b.file(s.encode() + b"odd/" + name, b"odd %d\n" % i, BASE_MTIME + 2)

        for name in ("e1", "e2", ".empty"):
            b.file(s + "empty/" + name, b"", BASE_MTIME + 3)

        # Content: equal, equal but for the first or the last byte, one block and more.
        same = _bytes_of(1, BLOCK_PLUS)
        b.file(s + "eq/same.bin", same, BASE_MTIME + 4)
        first, last = bytearray(same), bytearray(same)
        if other:
            first[0] ^= 0xFF
            last[-1] ^= 0xFF
        b.file(s + "eq/first.bin", bytes(first), BASE_MTIME + 4)
        b.file(s + "eq/last.bin", bytes(last), BASE_MTIME + 4)
        small_same = _bytes_of(2, 100)
        b.file(s + "eq/small.bin", small_same, BASE_MTIME + 4)
        b.file(s + "eq/small-last.bin", small_same[:-1] + (b"x" if other else b"y"), BASE_MTIME + 4)

        # Times: the same whole second, neighbouring seconds, before 1970.
        b.file(s + "times/sub.t", b"t", None)
        b.mtime(s + "times/sub.t", BASE_MTIME + 10, 900_000_000 if other else 100_000_000)
        b.file(s + "times/across.t", b"t", None)
        b.mtime(s + "times/across.t", BASE_MTIME + (12 if other else 11), 100_000_000 if other else 900_000_000)
        b.file(s + "times/old.t", b"t", None)
        b.mtime(s + "times/old.t", -2, 200_000_000 if other else 500_000_000)

        # Over 4 GiB in the source; a file whose size is that size's low 32 bits in the target.
        if other:
            b.file(s + "huge/huge.bin", b"\0", BASE_MTIME + 5)
        else:
            p = b.path(s + "huge/huge.bin")
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.truncate(HUGE_SIZE)
            b.mtime(s + "huge/huge.bin", BASE_MTIME + 5)

        _links(b, s)
        _deep(b, s + "deep", deep if not other else min(deep, SMALL_DEEP))
        _wide(b, s + "wide", wide if not other else min(wide, SMALL_WIDE) // 2)

        # Entries nobody but their owner may open.
        b.file(s + "locked/locked.txt", b"locked body\n", BASE_MTIME + 6)
        b.file(s + "locked/open.txt", b"locked body\n", BASE_MTIME + 6)
        b.file(s + "locked/shut/inside.txt", b"inside\n", BASE_MTIME + 6)
        os.chmod(b.path(s + "locked/locked.txt"), 0)
        os.chmod(b.path(s + "locked/shut"), 0)
        b.manifest["locked"].append(s + "locked/locked.txt")
        b.manifest["unreadable_dirs"].append(s + "locked/shut")

    _past_atimes(b.root)
    _mounts(b, "src/", mount)
    b.write_manifest()
    return b.manifest


def _links(b, s):
    d = s + "links/"
    b.folder(d)
    b.file(d + "real.txt", b"real\n", BASE_MTIME + 7)
    os.link(b.path(d + "real.txt"), b.path(d + "hard.txt"))
    os.symlink("real.txt", b.path(d + "to-file"))
    os.symlink("../plain", b.path(d + "to-folder"))
    os.symlink("..", b.path(d + "to-parent"))
    os.symlink(".", b.path(d + "to-self"))
    os.symlink(b.root, b.path(d + "to-root"))
    os.symlink("/dev/zero", b.path(d + "to-zero"))
    os.symlink("no/such/thing", b.path(d + "dangling"))
    os.symlink("loop-b", b.path(d + "loop-a"))
    os.symlink("loop-a", b.path(d + "loop-b"))
    os.mkfifo(b.path(d + "fifo"))
    sock = b.path(d + "socket")
    if len(sock) < 100:
        s_ = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s_.bind(sock)
        finally:
            s_.close()
    else:
        b.skip("socket", "path too long for a socket address")


def _deep(b, rel, levels):
    """`levels` nested folders "d", a file every 1000 levels and one at the bottom.
    Paths grow past PATH_MAX, so this goes down one descriptor at a time."""
    b.folder(rel)
    fd = os.open(b.path(rel), os.O_RDONLY | os.O_DIRECTORY)
    try:
        for level in range(1, levels + 1):
            os.mkdir("d", dir_fd=fd)
            nfd = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = nfd
            if level % 1000 == 0 or level == levels:
                name = "bottom.txt" if level == levels else "level%d.txt" % level
                f = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
                os.write(f, b"level %d\n" % level)
                os.close(f)
                os.utime(name, ns=(PAST_ATIME_NS, BASE_MTIME * 10**9), dir_fd=fd)
    finally:
        os.close(fd)


def _wide(b, rel, count):
    """One folder of `count` empty files, each with its own modification time."""
    b.folder(rel)
    fd = os.open(b.path(rel), os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(count):
            name = "w%06d%s" % (i, ".dat" if i % 2 else "")
            os.close(os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
            os.utime(name, ns=(PAST_ATIME_NS, (BASE_MTIME + 100 + i) * 10**9), dir_fd=fd)
    finally:
        os.close(fd)


def _past_atimes(root):
    """Every entry's access time goes to the past, its modification time kept."""
    stack = [os.open(root, os.O_RDONLY | os.O_DIRECTORY)]
    dirs_fds = []
    while stack:
        fd = stack.pop()
        dirs_fds.append(fd)
        for e in os.scandir(fd):
            st = os.stat(e.name, dir_fd=fd, follow_symlinks=False)
            if stat.S_ISDIR(st.st_mode) and st.st_mode & 0o500 == 0o500:
                stack.append(os.open(e.name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd))
            elif stat.S_ISREG(st.st_mode):
                os.utime(e.name, ns=(PAST_ATIME_NS, st.st_mtime_ns), dir_fd=fd)
        if len(dirs_fds) > 256:
            _close_dirs(dirs_fds)
    _close_dirs(dirs_fds)


def _close_dirs(fds):
    # Folders last: listing them above has already moved their access times.
    for fd in fds:
        st = os.fstat(fd)
        os.utime(fd, ns=(PAST_ATIME_NS, st.st_mtime_ns))
        os.close(fd)
    fds.clear()


def _mounts(b, s, mount):
    """The folders are made for every user, so the trees differ only by what is
    mounted on them: without root, loop/ is a plain folder and pseudo/ empty."""
    loop = b.path(s + "loop")
    inside = b.path(s + "loop/inside/again")
    os.makedirs(inside)
    b.file(s + "loop/inside/file.txt", b"loop\n", BASE_MTIME + 8)
    pseudo = b.path(s + "pseudo/proc")
    os.makedirs(pseudo)
    if not mount:
        b.skip("mounts", "not asked for")
        return
    if os.geteuid() != 0:
        b.skip("mounts", "not running as root")
        return
    for what, cmd, point in (
            ("bind mount of a folder inside itself", ["mount", "--bind", loop, inside], inside),
            ("proc mounted inside the tree", ["mount", "-t", "proc", "proc", pseudo], pseudo)):
        r = subprocess.run(cmd, capture_output=True)
        if r.returncode == 0:
            b.manifest["mounts"].append(os.fsdecode(point))
        else:
            b.skip(what, "mount failed: " + r.stderr.decode(errors="replace").strip())


def build_faults(root, files=6, size=8 * 2**20):
    """src/A*: the originals; tgt/C*: equal copies, left alone; tgt/B*: equal but for
    the last byte, which the tests change under a running search; src/gone*: files
    the tests delete and bring back; flood-src and flood-tgt: empty files."""
    b = Builder(root)
    os.mkdir(b.root)
    os.chmod(b.root, 0o755)
    for i in range(files):
        data = _bytes_of(100 + i, size)
        b.file("src/A%d.bin" % i, data, BASE_MTIME)
        b.file("tgt/C%d.bin" % i, data, BASE_MTIME)
        b.file("tgt/B%d.bin" % i, data[:-1] + bytes([data[-1] ^ 1]), BASE_MTIME)
        # Not a prefix of A, which B passes through while it changes.
        half = bytes([data[0] ^ 1]) + data[1: size // 2]
        b.file("src/gone%d.bin" % i, half, BASE_MTIME)
        b.file("tgt/half%d.bin" % i, half, BASE_MTIME)
    # Empty files whose every pairing is similar under Size: a run long enough to stop.
    for side, n in (("flood-src", 300), ("flood-tgt", 3000)):
        b.folder(side)
        fd = os.open(b.path(side), os.O_RDONLY | os.O_DIRECTORY)
        try:
            for i in range(n):
                os.close(os.open("e%04d" % i, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
        finally:
            os.close(fd)
    b.manifest.update({"files": files, "size": size})
    b.write_manifest()
    return b.manifest


def build_load(root, count):
    """`count` files, 1,000 to a folder: a source of one in a hundred of them and a
    target of the rest. Target files are empty but one in a hundred; source files
    hold their own number but one in a thousand. Source i and target i share a
    name, and their contents when both hold one, so every option finds pairs
    without the empty files pairing beyond some ten million times."""
    b = Builder(root)
    os.mkdir(b.root)
    src = max(1, count // 100)
    for side, n, empty in (("src", src, lambda i: i % 1000 == 0),
                           ("tgt", count - src, lambda i: i % 100 != 0)):
        for start in range(0, n, 1000):
            d = b.path("%s/%04d" % (side, start // 1000))
            os.makedirs(d)
            fd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
            try:
                for i in range(start, min(n, start + 1000)):
                    f = os.open("f%07d.txt" % i, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
                    if not empty(i):
                        os.write(f, b"%d\n" % i)
                    os.close(f)
            finally:
                os.close(fd)
    b.manifest.update({"count": count, "source": src})
    b.write_manifest()
    return b.manifest


def mounts_under(root):
    """Mount points at or below ROOT, deepest first."""
    root = os.path.abspath(root)
    points = []
    try:
        with open("/proc/self/mountinfo", "rb") as f:
            for line in f:
                point = line.split(b" ")[4]
                # mountinfo writes space, tab, newline and backslash as octal escapes.
                point = point.replace(b"\\040", b" ").replace(b"\\011", b"\t") \
                             .replace(b"\\012", b"\n").replace(b"\\134", b"\\")
                point = os.fsdecode(point)
                if point == root or point.startswith(root + "/"):
                    points.append(point)
    except OSError:
        pass
    return sorted(points, key=len, reverse=True)


def cleanup(root):
    """Unmounts everything below ROOT, gives locked folders back their rights and
    removes ROOT. Refuses to remove a tree that still has a mount in it."""
    if not os.path.lexists(root):
        return True
    for _ in range(3):
        points = mounts_under(root)
        if not points:
            break
        for p in points:
            if subprocess.run(["umount", p], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", p], capture_output=True)
    if mounts_under(root):
        print("make_hostile_tree: still mounted under %s; left in place" % root, file=sys.stderr)
        return False
    subprocess.run(["chmod", "-R", "u+rwx", root], capture_output=True)
    # rm copes with nesting deeper than Python's recursion limit.
    r = subprocess.run(["rm", "-rf", "--one-file-system", root], capture_output=True)
    if r.returncode != 0 and os.path.lexists(root):
        shutil.rmtree(root, ignore_errors=True)
    return not os.path.lexists(root)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("root")
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument("--faults", action="store_true")
    mode.add_argument("--load", type=int, metavar="N")
    mode.add_argument("--cleanup", action="store_true")
    ap.add_argument("--small", action="store_true", help="a modest tree, for quick runs")
    ap.add_argument("--no-mount", action="store_true", help="make no mounts even as root")
    a = ap.parse_args(argv)
    if a.cleanup:
        return 0 if cleanup(a.root) else 1
    if os.path.lexists(a.root):
        print("make_hostile_tree: %s exists" % a.root, file=sys.stderr)
        return 2
    try:
        if a.faults:
            m = build_faults(a.root)
        elif a.load is not None:
            m = build_load(a.root, a.load)
        else:
            m = build_pair(a.root, small=a.small, mount=not a.no_mount)
    except OSError as e:
        if e.errno == errno.ENOSPC:
            print("make_hostile_tree: out of disk space", file=sys.stderr)
        raise
    for s in m["skipped"]:
        print("make_hostile_tree: skipped %s: %s" % (s["what"], s["reason"]), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
