#!/usr/bin/env python3
"""A plain model of a search: which pairs a run must report, and in what order.

For each source set item in order, a depth-first walk of its folders in the
order the folder lists them (os.scandir reads with readdir, as the program
does); links, pipes, sockets and devices inside a walk are skipped, and a walk
never enters a pseudo file system nor a folder already on its own path. For
each source file, every target file in the same walk order is tested.

Filters leave files and folders out of both walks, before anything is
compared: a size range (set items that are files included), names that are
hidden or match an excluded pattern (libc's fnmatch, on the name, or on the
path below the set item when the pattern holds a "/"; a set item itself is
taken as given), folders on another device than their set item; and with
skip_same a source file is never paired with the same file (device, inode).

Run as a program it takes kin-search's options and writes a pickle of
what reference() returns to stdout, so that it can be run as another user.
"""

import ctypes
import errno
import functools
import hashlib
import os
import pickle
import resource
import stat
import sys
import unicodedata

OPTIONS = ("name", "extension", "size", "created", "modified", "content")

PSEUDO_TYPES = {
    b"proc", b"sysfs", b"devtmpfs", b"devpts", b"cgroup", b"cgroup2", b"securityfs",
    b"debugfs", b"tracefs", b"bpf", b"mqueue", b"autofs", b"binfmt_misc", b"configfs",
    b"fusectl", b"efivarfs", b"hugetlbfs", b"pstore", b"rpc_pipefs", b"nsfs", b"selinuxfs",
}

_AT_SYMLINK_NOFOLLOW = 0x100
_STATX_BASIC_AND_BTIME = 0x7FF | 0x800
_STATX_BTIME = 0x800


class _Timestamp(ctypes.Structure):
    _fields_ = [("tv_sec", ctypes.c_int64), ("tv_nsec", ctypes.c_uint32), ("_r", ctypes.c_int32)]


class _Statx(ctypes.Structure):
    _fields_ = [
        ("mask", ctypes.c_uint32), ("blksize", ctypes.c_uint32), ("attributes", ctypes.c_uint64),
        ("nlink", ctypes.c_uint32), ("uid", ctypes.c_uint32), ("gid", ctypes.c_uint32),
        ("mode", ctypes.c_uint16), ("_s0", ctypes.c_uint16),
        ("ino", ctypes.c_uint64), ("size", ctypes.c_uint64), ("blocks", ctypes.c_uint64),
        ("attributes_mask", ctypes.c_uint64),
        ("atime", _Timestamp), ("btime", _Timestamp), ("ctime", _Timestamp), ("mtime", _Timestamp),
        ("rdev_major", ctypes.c_uint32), ("rdev_minor", ctypes.c_uint32),
        ("dev_major", ctypes.c_uint32), ("dev_minor", ctypes.c_uint32),
        ("_spare", ctypes.c_uint64 * 14),
    ]


_libc = ctypes.CDLL(None, use_errno=True)
_libc.statx.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p]
_libc.fnmatch.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]

FILTER_FLAGS = ("skip-empty", "no-hidden", "one-file-system", "skip-same-file")
FILTER_VALUES = ("min-size", "max-size", "exclude")


def parse_size(text):
    units = {"k": 1, "m": 2, "g": 3}
    if text[-1:].lower() in units:
        return int(text[:-1]) * 1024 ** units[text[-1].lower()]
    return int(text)


class Filters:
    """What the walks leave out; the defaults leave everything in."""

    def __init__(self, args=()):
        self.min_size, self.max_size, self.excludes = 0, None, []
        self.no_hidden = self.one_fs = self.skip_same = False
        it = iter(args)
        for a in it:
            if a == "--skip-empty":
                self.min_size = max(self.min_size, 1)
            elif a == "--no-hidden":
                self.no_hidden = True
            elif a == "--one-file-system":
                self.one_fs = True
            elif a == "--skip-same-file":
                self.skip_same = True
            elif a == "--min-size":
                self.min_size = parse_size(next(it))
            elif a == "--max-size":
                self.max_size = parse_size(next(it))
            elif a == "--exclude":
                self.excludes.append(os.fsencode(next(it)))
            else:
                raise ValueError("not a filter: %r" % a)

    def admits_size(self, size):
        return size >= self.min_size and (self.max_size is None or size <= self.max_size)

    def admits_name(self, relative_folder, name):
        if self.no_hidden and name.startswith(b"."):
            return False
        relative = relative_folder + b"/" + name if relative_folder else name
        for pattern in self.excludes:
            if _libc.fnmatch(pattern, relative if b"/" in pattern else name, 0) == 0:
                return False
        return True


class Record:
    __slots__ = ("path", "name", "mode", "size", "mtime", "btime", "dev", "ino", "unread")

    def __init__(self):
        self.unread = None  # the errno of a file whose facts could not be taken

    def __repr__(self):
        return "Record(%r)" % self.path

    @property
    def key(self):
        return (self.dev, self.ino)


def statx(name, dir_fd=-100, follow=False):
    """One entry's facts; the birth time is None where the file system keeps none."""
    buf = _Statx()
    if _libc.statx(dir_fd, os.fsencode(name), 0 if follow else _AT_SYMLINK_NOFOLLOW,
                   _STATX_BASIC_AND_BTIME, ctypes.byref(buf)) != 0:
        e = ctypes.get_errno()
        raise OSError(e, os.strerror(e), name)
    r = Record()
    r.mode = buf.mode
    r.size = buf.size
    r.mtime = buf.mtime.tv_sec
    r.btime = buf.btime.tv_sec if buf.mask & _STATX_BTIME else None
    r.dev = os.makedev(buf.dev_major, buf.dev_minor)
    r.ino = buf.ino
    return r


def pseudo_devices():
    devs = set()
    with open("/proc/self/mountinfo", "rb") as f:
        for line in f:
            left, _, right = line.partition(b" - ")
            major, minor = left.split(b" ")[2].split(b":")
            if right.split(b" ")[0] in PSEUDO_TYPES:
                devs.add(os.makedev(int(major), int(minor)))
    return devs


def join(folder, name):
    return (b"" if folder == b"/" else folder) + b"/" + name


def _open_dir(name, dir_fd=None):
    flags = os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC
    if dir_fd is not None:
        flags |= os.O_NOFOLLOW
    try:
        return os.open(name, flags | os.O_NOATIME, dir_fd=dir_fd)
    except PermissionError as e:
        if e.errno != errno.EPERM:
            raise
        return os.open(name, flags, dir_fd=dir_fd)


def raise_fd_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


class Walker:
    """The walk of one set, as a stream of records; warnings collect unreadable folders."""

    def __init__(self, filters=None, kept=None):
        """kept, a dict shared by walks of a tree that does not change between
        them: each folder's listing and each entry's facts, read once for all."""
        self.pseudo = pseudo_devices()
        self.warnings = []
        self.filters = filters or Filters()
        self.kept = kept

    def _listing(self, fd, folder):
        if self.kept is None:
            return self._entries(fd)
        key = (folder, None)
        if key not in self.kept:
            self.kept[key] = self._entries(fd)
        return self.kept[key]

    def _facts(self, name, fd, folder):
        if self.kept is None:
            return statx(name, dir_fd=fd)
        key = (folder, name)
        facts = self.kept.get(key)
        if facts is None:
            try:
                r = statx(name, dir_fd=fd)
                facts = (r.mode, r.size, r.mtime, r.btime, r.dev, r.ino)
            except OSError as e:
                facts = e
            self.kept[key] = facts
        if isinstance(facts, OSError):
            raise facts
        r = Record()
        r.mode, r.size, r.mtime, r.btime, r.dev, r.ino = facts
        return r

    def set_files(self, items):
        for item in items:
            yield from self.item_files(os.fsencode(item))

    def item_files(self, path):
        try:
            top = statx(path, follow=True)
        except OSError:
            top = None
        f = self.filters
        if top is not None and not stat.S_ISDIR(top.mode):
            if top.dev in self.pseudo:
                self.warnings.append((path, errno.EOPNOTSUPP))
                return
            top.path, top.name = path, path.rsplit(b"/", 1)[-1]
            if f.admits_size(top.size):
                yield top
            return
        if top is not None and top.dev in self.pseudo:
            self.warnings.append((path, errno.EOPNOTSUPP))
            return
        try:
            fd = _open_dir(path)
        except OSError as e:
            self.warnings.append((path, e.errno))
            return
        # One descriptor per level of the path being walked; each listing is read
        # whole first, so nothing is listed while its folder changes under it.
        top_st = os.fstat(fd)
        stack = [(fd, path, iter(self._listing(fd, path)))]
        relative = [b""]
        on_path = {(top_st.st_dev, top_st.st_ino)}
        ids = [(top_st.st_dev, top_st.st_ino)]
        try:
            while stack:
                fd, folder, entries = stack[-1]
                for name, kind in entries:
                    if not f.admits_name(relative[-1], name):
                        continue
                    try:
                        r = self._facts(name, fd, folder)
                    except OSError as e:
                        # A file or folder the listing names but whose facts
                        # cannot be had: told, and a file has no verified copy.
                        if kind in ("file", "dir"):
                            self.warnings.append((join(folder, name), e.errno))
                        if kind == "file":
                            r = Record()
                            r.path, r.name, r.unread = join(folder, name), name, e.errno
                            yield r
                        continue
                    r.path, r.name = join(folder, name), name
                    if stat.S_ISREG(r.mode):
                        if f.admits_size(r.size):
                            yield r
                    elif stat.S_ISDIR(r.mode):
                        if f.one_fs and r.dev != top_st.st_dev:
                            continue
                        if r.dev in self.pseudo or r.key in on_path:
                            continue
                        try:
                            sub = _open_dir(name, dir_fd=fd)
                        except OSError as e:
                            self.warnings.append((r.path, e.errno))
                            continue
                        stack.append((sub, r.path, iter(self._listing(sub, r.path))))
                        relative.append(relative[-1] + b"/" + name if relative[-1] else name)
                        on_path.add(r.key)
                        ids.append(r.key)
                        break
                else:
                    os.close(fd)
                    stack.pop()
                    relative.pop()
                    on_path.discard(ids.pop())
        finally:
            for fd, _, _ in stack:
                os.close(fd)

    @staticmethod
    def _entries(fd):
        """(name, kind) of each entry, the kind as the listing tells it."""
        def kind(e):
            if e.is_symlink():
                return "link"
            if e.is_dir(follow_symlinks=False):
                return "dir"
            return "file" if e.is_file(follow_symlinks=False) else "other"
        try:
            return [(os.fsencode(e.name), kind(e)) for e in os.scandir(fd)]
        except OSError:
            return []


def split_name(name):
    """(name without extension, extension): cut at the last dot, the dot kept on the extension."""
    i = name.rfind(b".")
    return (name, b"") if i < 0 else (name[:i], name[i:])


@functools.lru_cache(maxsize=None)
def fold(name):
    """The key of canonical caseless matching (decomposed, fully case folded,
    decomposed again) when the name is valid UTF-8, else None. Kept: a tree's
    names repeat, and each is met in many pairs."""
    try:
        s = name.decode("utf-8")
    except UnicodeDecodeError:
        return None
    return unicodedata.normalize("NFD", unicodedata.normalize("NFD", s).casefold())


def same_ignoring_case(a, b):
    return _same_keys(_part_key(a), _part_key(b))


def _part_key(part):
    """(fold, the bytes with ASCII letters lowered) of a stem or an extension."""
    return fold(part), part.lower()  # bytes.lower folds ASCII letters only


def _same_keys(a, b):
    if a[0] is not None and b[0] is not None:
        return a[0] == b[0]
    return a[1] == b[1]


@functools.lru_cache(maxsize=None)
def _name_keys(name):
    """The keys of a name's stem and extension, worked out once a name."""
    stem, extension = split_name(name)
    return _part_key(stem), _part_key(extension)


def open_file(path):
    """Opens a file by a path of any length, without moving its access time."""
    flags = os.O_RDONLY | os.O_CLOEXEC | os.O_NOCTTY
    def _open(name, fl, dir_fd=None):
        try:
            return os.open(name, fl | os.O_NOATIME, dir_fd=dir_fd)
        except PermissionError as e:
            if e.errno != errno.EPERM:
                raise
            return os.open(name, fl, dir_fd=dir_fd)
    if len(path) < 4000:
        return _open(path, flags)
    parts = path.split(b"/")
    fd = os.open(b"/" if path.startswith(b"/") else b".", os.O_PATH | os.O_DIRECTORY)
    try:
        for part in parts[:-1]:
            if part:
                nfd = os.open(part, os.O_PATH | os.O_DIRECTORY, dir_fd=fd)
                os.close(fd)
                fd = nfd
        return _open(parts[-1], flags, dir_fd=fd)
    finally:
        os.close(fd)


class Contents:
    """Digests of whole files, one read a file; None when it cannot be read."""

    def __init__(self, warnings):
        self.cache = {}
        self.warnings = warnings

    def digest(self, r):
        if r.key not in self.cache:
            h = hashlib.sha256()
            try:
                fd = open_file(r.path)
                try:
                    while True:
                        chunk = os.read(fd, 1 << 20)
                        if not chunk:
                            break
                        h.update(chunk)
                finally:
                    os.close(fd)
                self.cache[r.key] = h.digest()
            except OSError as e:
                self.warnings.append((r.path, e.errno))
                self.cache[r.key] = None
        return self.cache[r.key]

    def equal(self, s, t):
        if s.size != t.size:
            return False
        if s.key == t.key:
            return True
        ds, dt = self.digest(s), self.digest(t)
        return ds is not None and ds == dt


def is_similar(opts, s, t, contents):
    """The tests in their fixed order, each only when chosen."""
    if "name" in opts or "extension" in opts:
        ks, kt = _name_keys(s.name), _name_keys(t.name)
        if "name" in opts and not _same_keys(ks[0], kt[0]):
            return False
        if "extension" in opts and not _same_keys(ks[1], kt[1]):
            return False
    if "size" in opts and s.size != t.size:
        return False
    if "created" in opts and s.key != t.key and (s.btime is None or s.btime != t.btime):
        return False
    if "modified" in opts and s.mtime != t.mtime:
        return False
    if "content" in opts and not contents.equal(s, t):
        return False
    return True


def _bucket_key(opts, r):
    """What a similar pair must share; only tests that are plain equalities of one fact."""
    key = []
    if "name" in opts:
        stem = split_name(r.name)[0]
        key.append(fold(stem) or stem.lower())
    if "extension" in opts:
        ext = split_name(r.name)[1]
        key.append(fold(ext) or ext.lower())
    if "size" in opts or "content" in opts:
        key.append(r.size)
    if "modified" in opts:
        key.append(r.mtime)
    return tuple(key)


def pairs(opts, sources, targets, contents, naive=False, skip_same=False):
    """Every similar (source, target), sources in walk order, then targets in walk order.

    Unless naive, targets are grouped by what a pair must share, each group in walk
    order. Name and extension keys fold valid and invalid UTF-8 differently, and a
    valid name can equal an invalid one under ASCII folding, so a name key only
    narrows the search when both folds agree; other names go through every target."""
    targets = list(targets)
    if skip_same:
        for s, t in pairs(opts, sources, targets, contents, naive):
            if s.key != t.key:
                yield s, t
        return
    use_buckets = not naive and any(o in opts for o in ("name", "extension", "size", "content", "modified"))
    if not use_buckets:
        for s in sources:
            for t in targets:
                if is_similar(opts, s, t, contents):
                    yield s, t
        return
    names_exact = not any(o in opts for o in ("name", "extension"))
    buckets = {}
    odd = []  # targets whose name is not valid UTF-8: tested against every source
    for i, t in enumerate(targets):
        if not names_exact and fold(t.name) is None:
            odd.append(i)
        buckets.setdefault(_bucket_key(opts, t), []).append(i)
    for s in sources:
        if not names_exact and fold(s.name) is None:
            candidates = range(len(targets))
        else:
            c = set(buckets.get(_bucket_key(opts, s), ()))
            c.update(odd)
            candidates = sorted(c)
        for i in candidates:
            if is_similar(opts, s, targets[i], contents):
                yield s, targets[i]


def reference(opts, source_items, target_items, naive=False, filters=None, kept=None):
    """(pairs as (source path, target path), warnings as (path, errno), the numbers of
    source and target files, the number of source files walked that found a pair,
    the paths of the source files that found none, in walk order).
    A file reached twice by the source walk counts twice."""
    raise_fd_limit()
    filters = filters or Filters()
    w = Walker(filters, kept)
    targets = list(w.set_files(target_items))
    sources = list(w.set_files(source_items))
    contents = Contents(w.warnings)
    found, matched, copied = [], set(), set()
    readable = [r for r in sources if r.unread is None]
    for s, t in pairs(opts, readable, [r for r in targets if r.unread is None], contents,
                      naive=naive, skip_same=filters.skip_same):
        found.append((s.path, t.path))
        matched.add(id(s))
        # Only another file is a copy: the same file reached twice is none.
        if s.key != t.key:
            copied.add(id(s))
    unmatched = [s.path for s in sources if id(s) not in copied]
    return found, w.warnings, len(sources), len(targets), len(matched), unmatched


def main(argv):
    opts, sources, targets, filter_args = set(), [], [], []
    it = iter(argv)
    for a in it:
        if a.startswith("--") and a[2:] in OPTIONS:
            opts.add(a[2:])
        elif a[2:] in FILTER_FLAGS:
            filter_args.append(a)
        elif a[2:] in FILTER_VALUES:
            filter_args += [a, next(it)]
        elif a == "--source":
            sources.append(next(it))
        elif a == "--target":
            targets.append(next(it))
        else:
            print("reference_walk: unknown argument %r" % a, file=sys.stderr)
            return 2
    sys.stdout.buffer.write(pickle.dumps(reference(opts, sources, targets,
                                                   filters=Filters(filter_args))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
