#!/usr/bin/env python3
"""End-to-end runs of kin-search over hostile trees, checked against reference_walk.

    test_hostile.py --kin-search PATH [unittest arguments, e.g. a class name]
"""

import base64
import atexit
import hashlib
import itertools
import json
import os
import re
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_hostile_tree as fixture  # noqa: E402
import reference_walk as ref  # noqa: E402

KIN = os.environ.get("KIN_SEARCH", "")
THREADS = []  # ["--threads", N] to run the engine with N threads
RUN_TIMEOUT = 300  # a hang, not a speed limit
DESKTOP_FD_LIMIT = 1024
SUMMARY = re.compile(rb"Under given options of similarity of files\nthere are (\d+) similar files"
                     rb" in the target\nfor (\d+) files in the source\.")
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def option_args(opts):
    return ["--" + o for o in ref.OPTIONS if o in opts]


def item_args(sources, targets):
    args = []
    for s in sources:
        args += ["--source", s]
    for t in targets:
        args += ["--target", t]
    return args


def _desktop_limits():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(DESKTOP_FD_LIMIT, hard), hard))


def run_kin(opts, sources, targets, extra=("--print0",), as_nobody=False, timeout=RUN_TIMEOUT):
    cmd = [KIN] + THREADS + option_args(opts) + item_args(sources, targets) + list(extra)
    if as_nobody:
        cmd = AS_NOBODY + cmd
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                          preexec_fn=_desktop_limits)


def parse_print0(out):
    fields = out.split(b"\0")
    if fields[-1] != b"" or len(fields) % 2 != 1:
        raise AssertionError("output is not whole SOURCE\\0TARGET\\0 records: ...%r" % out[-200:])
    return list(zip(fields[0:-1:2], fields[1:-1:2]))


def model_as_nobody(opts, sources, targets, filter_args=()):
    import pickle
    cmd = AS_NOBODY + [sys.executable, os.path.join(HERE, "reference_walk.py")] \
        + option_args(opts) + item_args(sources, targets) + list(filter_args)
    r = subprocess.run(cmd, capture_output=True, timeout=RUN_TIMEOUT, check=True)
    return pickle.loads(r.stdout)


def make_tree(kind, **kw):
    parent = tempfile.mkdtemp(prefix="kin-hostile-")
    os.chmod(parent, 0o755)  # another user may have to read it
    root = os.path.join(parent, "t")
    atexit.register(fixture.cleanup, parent)
    manifest = getattr(fixture, "build_" + kind)(root, **kw)
    return parent, root, manifest


class KinCase(unittest.TestCase):
    maxDiff = 4000
    # The model's listings and facts, for a case whose tree stays as it is
    # between its runs (see reference_walk.Walker).
    kept = None

    def setUp(self):
        if not KIN or not os.access(KIN, os.X_OK):
            self.skipTest("kin-search not built (%s)" % (KIN or "no path given"))

    def assertRunMatches(self, opts, sources, targets, as_nobody=False, filter_args=(),
                         unmatched=False):
        """One run against the model: the same pairs in the same order, the right
        exit status and the summary's counts; with unmatched, a second run with
        --unmatched lists the model's source files that found no pair. Returns
        (run, model warnings)."""
        if as_nobody:
            model = model_as_nobody(opts, sources, targets, filter_args)
        else:
            model = ref.reference(opts, sources, targets, filters=ref.Filters(filter_args),
                                  kept=self.kept)
        want, warnings, ns, nt, matched, lonely = model
        if unmatched:
            self.assertUnmatched(opts, sources, targets, filter_args, model)
        r = run_kin(opts, sources, targets, extra=("--print0",) + tuple(filter_args),
                    as_nobody=as_nobody)
        self.assertGreaterEqual(r.returncode, 0, "killed by signal %d: %s" % (-r.returncode, r.stderr[-2000:]))
        if ns == 0 or nt == 0:
            self.assertEqual(r.returncode, 2, r.stderr[-2000:])
            self.assertIn(b"No files in the source!" if ns == 0 else b"No files in the target!", r.stderr)
            return r, warnings
        got = parse_print0(r.stdout)
        if got != want:
            missing = [p for p in want if p not in set(got)][:5]
            extra = [p for p in got if p not in set(want)][:5]
            self.fail("%d pairs, %d expected; missing %r; not expected %r; first difference at %d"
                      % (len(got), len(want), missing, extra,
                         next(i for i, (a, b) in enumerate(itertools.zip_longest(got, want)) if a != b)))
        # Anything that could not be read makes the answer incomplete.
        self.assertEqual(r.returncode, 2 if warnings else 0 if want else 1, r.stderr[-2000:])
        m = SUMMARY.search(r.stderr)
        self.assertIsNotNone(m, r.stderr[-2000:])
        self.assertEqual((int(m[1]), int(m[2])), (len(want), matched))
        return r, warnings

    def assertUnmatched(self, opts, sources, targets, filter_args, model):
        want, warnings, ns, nt, matched, lonely = model
        r = run_kin(opts, sources, targets, extra=("--unmatched", "--print0") + tuple(filter_args))
        if ns == 0 or nt == 0:
            self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr[-2000:])
            return
        got = r.stdout.split(b"\0")
        self.assertEqual(got[-1], b"")
        self.assertEqual(got[:-1], lonely)
        self.assertEqual(r.returncode, 2 if warnings else 1 if lonely else 0, r.stderr[-2000:])
        m = SUMMARY.search(r.stderr)
        self.assertIsNotNone(m, r.stderr[-2000:])
        self.assertEqual((int(m[1]), int(m[2])), (len(want), matched))


class TreeCase(KinCase):
    small = True

    @classmethod
    def setUpClass(cls):
        cls.parent, cls.root, cls.manifest = make_tree("pair", small=cls.small)
        cls.src, cls.tgt = cls.root + "/src", cls.root + "/tgt"

    @classmethod
    def tearDownClass(cls):
        fixture.cleanup(cls.parent)


class ReferenceModelTest(unittest.TestCase):
    """The model itself, on cases worked out by hand."""

    def test_names_and_extensions(self):
        rows = [
            # name a, name b, same name, same extension
            (b"Report.DOC", b"report.doc", True, True),
            (b".profile", b".bashrc", True, False),
            (b"README", b"README.", True, False),
            (b"noext", b"other", False, True),
            (b"archive.tar.gz", b"ARCHIVE.TAR.GZ", True, True),
            (b"archive.tar.gz", b"archive.gz", False, True),
            ("Ärger.txt".encode(), "äRGER.TXT".encode(), True, True),
            ("ΩMEGA".encode(), "ωmega".encode(), True, True),
            ("Straße".encode(), "STRASSE".encode(), True, True),
            ("ẞ".encode(), "ß".encode(), True, True),
            ("Caf\u00e9.txt".encode(), "CAFE\u0301.TXT".encode(), True, True),
            ("a.caf\u00e9".encode(), "b.Cafe\u0301".encode(), False, True),
            ("\u03bf\u03b4\u03bf\u03c2".encode(), "\u039f\u0394\u039f\u03a3".encode(), True, True),
            ("\ufb01le".encode(), "FILE".encode(), True, True),
            ("\u0130".encode(), "i\u0307".encode(), True, True),
            ("\u0130".encode(), b"i", False, True),
            (b"caf\xe9", "cafe\u0301".encode(), False, True),
            (b"caf\xe9", b"CAF\xe9", True, True),          # not UTF-8: ASCII folding
            (b"caf\xe9", "café".encode(), False, True),
            (b"\xff.TXT", b"\xff.txt", True, True),
        ]
        for a, b, name, ext in rows:
            with self.subTest(a=a, b=b):
                self.assertEqual(ref.same_ignoring_case(ref.split_name(a)[0], ref.split_name(b)[0]), name)
                self.assertEqual(ref.same_ignoring_case(ref.split_name(a)[1], ref.split_name(b)[1]), ext)

    def test_walk_skips_links_and_cycles(self):
        parent, root, m = make_tree("pair", small=True)
        try:
            w = ref.Walker()
            got = [r.path[len(root) + 1:] for r in w.item_files(os.fsencode(root + "/src/links"))]
            self.assertEqual(sorted(got), [b"src/links/hard.txt", b"src/links/real.txt"])
            # The folders are there for every user; what is mounted on them only as root.
            mounted = {p[len(root) + 1:] for p in m["mounts"]}
            for what, point in (("a folder mounted inside itself", "src/loop/inside/again"),
                                ("proc mounted inside the tree", "src/pseudo/proc")):
                with self.subTest(what):
                    if point not in mounted:
                        self.skipTest("; ".join(s["reason"] for s in m["skipped"]
                                                if s["what"] in ("mounts", what)))
            loop = [r.path[len(root) + 1:] for r in w.item_files(os.fsencode(root + "/src/loop"))]
            self.assertEqual(loop, [b"src/loop/inside/file.txt"])
            self.assertEqual(list(w.item_files(os.fsencode(root + "/src/pseudo"))), [])
            deep = [r.path for r in w.item_files(os.fsencode(root + "/src/deep"))]
            self.assertEqual(len(deep), 1)
            self.assertTrue(deep[0].endswith(b"/d" * fixture.SMALL_DEEP + b"/bottom.txt"))
        finally:
            fixture.cleanup(parent)

    def test_bucketed_pairs_equal_the_plain_loop(self):
        parent, root, m = make_tree("pair", small=True)
        try:
            for opts in ({"name"}, {"extension"}, {"name", "extension"}, {"size", "content"},
                         {"modified"}, {"created", "name"}):
                with self.subTest(opts=opts):
                    a = ref.reference(opts, [root + "/src"], [root + "/tgt"])[0]
                    b = ref.reference(opts, [root + "/src"], [root + "/tgt"], naive=True)[0]
                    self.assertEqual(a, b)
                    self.assertTrue(a)
            same = ref.reference({"content"}, [root + "/src/eq"], [root + "/tgt/eq"])[0]
            # In the source the three big files are equal; in the target only same.bin is.
            names = sorted((s.rsplit(b"/", 1)[1], t.rsplit(b"/", 1)[1]) for s, t in same)
            self.assertEqual(names, [(b"first.bin", b"same.bin"), (b"last.bin", b"same.bin"),
                                     (b"same.bin", b"same.bin"), (b"small.bin", b"small.bin")])
            huge = ref.reference({"size"}, [root + "/src/huge"], [root + "/tgt/huge"])[0]
            self.assertEqual(huge, [])
        finally:
            fixture.cleanup(parent)


class OptionSetsTest(TreeCase):
    """Every option set on a modest tree, and the ways a set can be given."""

    def test_every_option_set(self):
        for n in range(1, 64):
            opts = {o for i, o in enumerate(ref.OPTIONS) if n & (1 << i)}
            with self.subTest(opts=sorted(opts)):
                self.assertRunMatches(opts, [self.src], [self.tgt], unmatched=True)

    def test_one_tree_on_both_sides(self):
        for opts in ({"content"}, set(ref.OPTIONS), {"created"}, {"name", "size"}):
            with self.subTest(opts=sorted(opts)):
                self.assertRunMatches(opts, [self.src], [self.src])

    def test_set_items(self):
        s, t = self.src, self.tgt
        rows = [
            ("a file as an item", [s + "/plain/README"], [t]),
            ("a link to a folder as an item", [s + "/links/to-folder"], [t + "/plain"]),
            ("a link to a file as an item", [s + "/links/to-file"], [s + "/links"]),
            ("items in the order given", [t + "/plain", s + "/plain"], [s + "/eq", s + "/plain"]),
            ("a missing item beside a real one", [s + "/no-such", s + "/case"], [t + "/case"]),
            ("the same item twice", [s + "/plain", s + "/plain"], [t + "/plain"]),
            ("links to ancestors, /dev/zero, a pipe, a socket", [s + "/links"], [t + "/links"]),
            ("a folder mounted inside itself", [s + "/loop"], [s + "/loop"]),
            ("only a pseudo file system", [s + "/pseudo"], [t]),
            ("an empty target", [s], [s + "/pseudo"]),
            ("odd names", [s + "/odd"], [t + "/odd"]),
            ("the root of the fixture", [self.root], [t]),
        ]
        for label, sources, targets in rows:
            for opts in ({"name"}, {"size", "content"}):
                with self.subTest(label, opts=sorted(opts)):
                    self.assertRunMatches(opts, sources, targets)

    def test_output_formats(self):
        opts = {"name", "size"}
        want = ref.reference(opts, [self.src], [self.tgt])[0]
        plain = run_kin(opts, [self.src], [self.tgt], extra=())
        self.assertEqual(plain.stdout, b"".join(a + b"\t" + b + b"\n" for a, b in want))
        js = run_kin(opts, [self.src], [self.tgt], extra=("--json",))
        rows = [json.loads(line) for line in js.stdout.splitlines()]
        got = []
        for row in rows:
            pair = []
            for side in ("source", "target"):
                if side + "_base64" in row:
                    raw = base64.b64decode(row[side + "_base64"])
                    self.assertEqual(row[side], raw.decode("utf-8", "replace"))
                else:
                    raw = row[side].encode("utf-8")
                pair.append(raw)
            got.append(tuple(pair))
            st = os.stat(pair[1])
            self.assertEqual((row["size"], row["modified"]), (st.st_size, int(st.st_mtime // 1)))
        self.assertEqual(got, want)
        quiet = run_kin(opts, [self.src], [self.tgt], extra=("--print0", "--quiet"))
        self.assertNotIn(b"Under given options", quiet.stderr)


class BigTreeTest(TreeCase):
    """A folder of 200,000 entries and 10,000 nested folders, under a desktop's
    limit on open files."""
    small = False

    def test_wide_and_deep(self):
        if ref.raise_fd_limit() < fixture.FULL_DEEP + 100:
            self.skipTest("the model needs more open files than allowed")
        for opts, sources, targets in (({"name"}, [self.src], [self.src]),
                                       ({"name", "extension", "modified"}, [self.src], [self.tgt])):
            with self.subTest(opts=sorted(opts), targets=targets):
                self.assertRunMatches(opts, sources, targets)


class FiltersTest(TreeCase):
    """Each filter against the model on the full tree, pairs and --unmatched alike.
    The tree gains hidden folders, a folder to exclude at depth, and (as root) a
    file system mounted inside the source."""
    small = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for side in ("src", "tgt"):
            for rel, data in ((".git/config", b"[core]\n"), (".git/objects/x.dat", b"object"),
                              ("plain/cache/README", b"cached\n"), ("plain/.hidden.dat", b"")):
                path = os.path.join(cls.root, side, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
        cls.other_fs = os.path.join(cls.src, "other-fs")
        os.mkdir(cls.other_fs)
        cls.mounted = os.geteuid() == 0 and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=1m", "kin-filters", cls.other_fs],
            capture_output=True).returncode == 0
        with open(os.path.join(cls.other_fs, "README"), "wb") as f:
            f.write(b"elsewhere\n")
        # Nothing changes the tree from here on: the model reads it once.
        cls.kept = {}

    def test_each_filter(self):
        s, t = self.src, self.tgt
        rows = [
            ({"name", "size"}, ["--skip-empty"], [s], [t]),
            ({"size", "content"}, ["--skip-empty"], [s], [t]),
            ({"size", "content"}, ["--min-size", "1K", "--max-size", "2M"], [s], [t]),
            ({"name"}, ["--max-size", "0"], [s], [t]),
            ({"name", "extension"}, ["--exclude", "*.dat"], [s], [t]),
            ({"name"}, ["--exclude", "wide", "--exclude", "odd"], [s], [t]),
            ({"name"}, ["--exclude", "deep/d/d/*", "--exclude", "*/cache"], [s], [t]),
            ({"name"}, ["--no-hidden"], [s], [t]),
            ({"name", "size"}, ["--one-file-system"], [s, s + "/other-fs"], [t]),
            ({"name"}, ["--skip-same-file"], [s], [s]),
            ({"size", "content"}, ["--skip-same-file", "--skip-empty"], [s], [s, t]),
            ({"name"}, ["--no-hidden", "--exclude", "*.txt", "--min-size", "1",
                        "--one-file-system"], [s], [t]),
        ]
        for opts, filters, sources, targets in rows:
            with self.subTest(filters=filters, opts=sorted(opts)):
                self.assertRunMatches(opts, sources, targets, filter_args=filters, unmatched=True)

    def test_filters_leave_things_out(self):
        """The model's filters themselves, on what the tree is known to hold."""
        def records(filter_args, items=(self.src,)):
            return list(ref.Walker(ref.Filters(filter_args), self.kept).set_files(items))

        def files(filter_args, items=(self.src,)):
            return [r.path[len(self.root) + 1:] for r in records(filter_args, items)]
        every = files([])
        self.assertIn(b"src/.git/config", every)
        self.assertNotIn(b"src/.git/config", files(["--no-hidden"]))
        self.assertFalse([p for p in files(["--exclude", "cache"]) if b"/cache/" in p])
        self.assertTrue([r for r in records([]) if r.size == 0])
        self.assertFalse([r for r in records(["--skip-empty"]) if r.size == 0])
        with self.subTest("a file system mounted inside the source"):
            if not self.mounted:
                self.skipTest("not running as root" if os.geteuid() else "mount failed")
            self.assertIn(b"src/other-fs/README", every)
            self.assertNotIn(b"src/other-fs/README", files(["--one-file-system"]))
            # A set item on another file system is walked as given.
            self.assertEqual(files(["--one-file-system"], [self.other_fs]), [b"src/other-fs/README"])


def snapshot(root):
    """Every entry's type, rights, size and times, and every file's digest."""
    root = os.fsencode(root)
    pseudo = ref.pseudo_devices()
    seen, out, stack = set(), {}, [root]
    while stack:
        d = stack.pop()
        st = os.lstat(d)
        if st.st_dev in pseudo or (st.st_dev, st.st_ino) in seen:
            continue
        seen.add((st.st_dev, st.st_ino))
        out[d] = ("dir", st.st_mode, st.st_mtime_ns)
        try:
            names = os.listdir(d)
        except OSError:
            continue
        for n in names:
            p = d + b"/" + n
            st = os.lstat(p)
            if stat.S_ISDIR(st.st_mode):
                stack.append(p)
            elif stat.S_ISREG(st.st_mode):
                h = hashlib.sha256()
                try:
                    if st.st_size < 2**30:
                        fd = ref.open_file(p)
                        with os.fdopen(fd, "rb") as f:
                            for chunk in iter(lambda: f.read(1 << 20), b""):
                                h.update(chunk)
                    digest = h.hexdigest()
                except PermissionError:
                    # Nor can kin-search, run by the same user, read it; its
                    # rights, size and times are still compared.
                    digest = None
                out[p] = ("file", st.st_mode, st.st_size, st.st_mtime_ns, st.st_atime_ns, digest)
            else:
                out[p] = ("other", st.st_mode, st.st_mtime_ns)
    return out


class UnchangedTest(TreeCase):
    """A Content run writes nothing and moves no access time."""

    def test_content_runs_change_nothing(self):
        before = snapshot(self.root)
        # Without root the locked entries cannot be read, which may leave the
        # answer incomplete (2); what is looked at here is only what changed.
        statuses = (0, 1) if os.geteuid() == 0 else (0, 1, 2)
        for opts, targets in (({"content"}, [self.tgt]), (set(ref.OPTIONS), [self.tgt]),
                              ({"size", "content"}, [self.src, self.tgt])):
            r = run_kin(opts, [self.src], targets)
            self.assertIn(r.returncode, statuses, r.stderr[-2000:])
        after = snapshot(self.root)
        changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
        self.assertEqual(changed[:10], [], "%d entries changed" % len(changed))


class RightsTest(TreeCase):
    """Folders that cannot be listed and files that cannot be read, seen by a user
    without rights: reported on standard error, and they give no pair."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("needs root to run kin-search as nobody")
        if subprocess.run(AS_NOBODY + ["test", "-x", KIN]).returncode != 0:
            self.skipTest("nobody may not run %s" % KIN)

    def test_unreadable_entries(self):
        for opts in ({"name"}, {"name", "content"}, {"content"}):
            with self.subTest(opts=sorted(opts)):
                r, warnings = self.assertRunMatches(opts, [self.src], [self.tgt], as_nobody=True)
                paths = {p for p, _ in warnings}
                dirs = {os.fsencode(self.root + "/" + d) for d in self.manifest["unreadable_dirs"]}
                files = {os.fsencode(self.root + "/" + f) for f in self.manifest["locked"]}
                self.assertTrue(dirs <= paths, "model warned of %r" % paths)
                warned = {line.split(b": ")[-2].split(b"kin-search: ")[-1]
                          for line in r.stderr.split(b"\n") if b"ermission denied" in line}
                # Every folder that cannot be listed is named; of two locked files
                # with the same name and size, the first one opened is.
                self.assertTrue(dirs <= warned, r.stderr[-2000:])
                if "content" in opts:
                    self.assertTrue(files & warned, r.stderr[-2000:])
                self.assertTrue(warned <= paths, "warnings of readable entries: %r" % (warned - paths))


class FaultsTest(KinCase):
    """Files that change while a Content run reads them, and signals during a run."""

    @classmethod
    def setUpClass(cls):
        cls.parent, cls.root, cls.manifest = make_tree("faults")
        cls.src, cls.tgt = cls.root + "/src", cls.root + "/tgt"

    @classmethod
    def tearDownClass(cls):
        fixture.cleanup(cls.parent)

    def _original(self, i):
        with open("%s/A%d.bin" % (self.src, i), "rb") as f:
            return f.read()

    def _mutate(self, stop, i):
        """Cycles tgt/B<i> through states none of which equals src/A<i>, and takes
        src/gone<i> away and back (whole, by rename)."""
        a = self._original(i)
        size = len(a)
        changed = a[:-1] + bytes([a[-1] ^ 1])
        b = "%s/B%d.bin" % (self.tgt, i)
        gone = "%s/gone%d.bin" % (self.src, i)
        keep = gone + ".keep"
        step = 0
        while not stop.is_set():
            s = step % 5
            if s == 0:
                os.truncate(b, size // 2)        # a prefix of A
            elif s == 1:
                with open(b, "r+b") as f:        # back, then longer than A with A at its head
                    f.seek(size // 2)
                    f.write(changed[size // 2:] + b"more")
                    f.seek(size - 1)
                    f.write(a[-1:])
            elif s == 2:
                with open(b, "r+b") as f:
                    f.seek(size - 1)
                    f.write(changed[-1:])
                os.truncate(b, size)
            elif s == 3:
                os.unlink(b)
                with open(b + ".new", "wb") as f:
                    f.write(changed)
                os.rename(b + ".new", b)
            else:
                os.link(gone, keep)
                os.unlink(gone)
                time.sleep(0.002)
                os.rename(keep, gone)
            step += 1
            time.sleep(0.001)

    def assertChangedFilesTold(self, r, changing):
        """A run over files that change under it: 0 or 1, or 2 when it told of files
        it could not examine, each one of those that change (by its name's start)."""
        self.assertIn(r.returncode, (0, 1, 2), r.stderr[-2000:])
        told = [line[len(b"kin-search: "):].rsplit(b": ", 1)[0]
                for line in r.stderr.split(b"\n") if line.startswith(b"kin-search: ")]
        self.assertEqual(r.returncode == 2, bool(told), r.stderr[-2000:])
        for path in told:
            self.assertTrue(os.path.basename(path).startswith(changing), path)

    def test_files_changing_during_a_content_run(self):
        n = self.manifest["files"]
        for attempt in range(4):
            with self.subTest(attempt=attempt):
                stop = threading.Event()
                threads = [threading.Thread(target=self._mutate, args=(stop, i)) for i in range(n)]
                for t in threads:
                    t.start()
                try:
                    r = run_kin({"content"}, [self.src], [self.tgt])
                finally:
                    stop.set()
                    for t in threads:
                        t.join()
                self.assertChangedFilesTold(r, (b"B", b"gone"))
                got = parse_print0(r.stdout)
                names = [(os.path.basename(s), os.path.basename(t)) for s, t in got]
                self.assertFalse([p for p in names if p[1].startswith(b"B")], "false pairs")
                for i in range(n):
                    self.assertIn((b"A%d.bin" % i, b"C%d.bin" % i), names)
                for s, t in got:
                    # A run may list src/gone<i> under the second name it has
                    # for a moment; by now that name is gone again.
                    s = s[:-len(b".keep")] if s.endswith(b".keep") else s
                    with open(s, "rb") as fs, open(t, "rb") as ft:
                        self.assertEqual(fs.read() == ft.read(), True, (s, t))

    def test_small_files_changing_while_read_ahead(self):
        """Many small files, read whole ahead of the walk by worker threads, while
        their twins change, vanish, turn into FIFOs and come back."""
        base = os.path.join(self.parent, "small")
        src, tgt = base + "/src", base + "/tgt"
        n, groups = 480, 6
        originals = []
        for d in (src, tgt):
            os.makedirs(d)
        for i in range(n):
            data = hashlib.sha256(b"%d" % i).digest() * (4 + i % 300)
            originals.append(data)
            for path, body in (("%s/A%d" % (src, i), data), ("%s/C%d" % (tgt, i), data),
                               ("%s/B%d" % (tgt, i), data[:-1] + bytes([data[-1] ^ 1])),
                               ("%s/gone%d" % (src, i), data[1:]), ("%s/half%d" % (tgt, i), data[1:])):
                with open(path, "wb") as f:
                    f.write(body)

        def mutate(stop, first):
            step = 0
            while not stop.is_set():
                for i in range(first, n, groups):
                    a, b, gone = originals[i], "%s/B%d" % (tgt, i), "%s/gone%d" % (src, i)
                    s = (step + i) % 4
                    if s == 0:      # a prefix of A, then longer than A, never A itself
                        os.truncate(b, len(a) // 2)
                        with open(b, "ab") as f:
                            f.write(a[len(a) // 2:-1] + bytes([a[-1] ^ 1]) + b"more")
                    elif s == 1:    # A's size again, never A's bytes
                        with open(b + ".new", "wb") as f:
                            f.write(a[:-1] + bytes([a[-1] ^ 1]))
                        os.rename(b + ".new", b)
                    elif s == 2:    # another kind of file at the listed name
                        os.unlink(b)
                        os.mkfifo(b)
                        time.sleep(0.0005)
                        os.unlink(b)
                        with open(b, "wb") as f:
                            f.write(a[:-1] + bytes([a[-1] ^ 1]))
                    else:
                        os.link(gone, gone + ".keep")
                        os.unlink(gone)
                        time.sleep(0.0005)
                        os.rename(gone + ".keep", gone)
                step += 1

        for attempt in range(3):
            with self.subTest(attempt=attempt):
                stop = threading.Event()
                threads = [threading.Thread(target=mutate, args=(stop, g)) for g in range(groups)]
                for t in threads:
                    t.start()
                try:
                    r = run_kin({"content"}, [src], [tgt], extra=("--print0", "--threads", "4"))
                finally:
                    stop.set()
                    for t in threads:
                        t.join()
                self.assertChangedFilesTold(r, (b"B", b"gone"))
                names = [(os.path.basename(s), os.path.basename(t)) for s, t in parse_print0(r.stdout)]
                self.assertFalse([p for p in names if p[1].startswith(b"B")], "false pairs")
                self.assertFalse([p for p in names if p[0].startswith(b"A") and p[1] != b"C" + p[0][1:]],
                                 "false pairs")
                for i in range(n):
                    self.assertIn((b"A%d" % i, b"C%d" % i), names)
                for s, t in names:
                    if s.startswith(b"gone"):
                        self.assertEqual(t, b"half" + s[len(b"gone"):].removesuffix(b".keep"))

    def test_signals_end_a_run_cleanly(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                self._interrupt(sig)

    def _interrupt(self, sig):
        opts, sources, targets = {"size"}, [self.root + "/flood-src"], [self.root + "/flood-tgt"]
        p = subprocess.Popen([KIN, "--size"] + item_args(sources, targets) + ["--print0"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        chunks, err = [], []
        reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: p.stdout.read(1 << 16), b"")))
        ereader = threading.Thread(target=lambda: err.append(p.stderr.read()))
        reader.start()
        ereader.start()
        while sum(map(len, chunks)) < (1 << 20) and p.poll() is None:
            time.sleep(0.01)
        p.send_signal(sig)
        try:
            p.wait(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
        reader.join()
        ereader.join()
        p.stdout.close()
        p.stderr.close()
        self.assertEqual(p.returncode, 130, err[0][-2000:])
        got = parse_print0(b"".join(chunks))
        w = ref.Walker()
        want = ref.pairs(opts, w.set_files(sources), list(w.set_files(targets)), ref.Contents([]))
        self.assertGreater(len(got), 0)
        self.assertEqual(got, [(s.path, t.path) for s, t in itertools.islice(want, len(got))])
        m = SUMMARY.search(err[0])
        self.assertIsNotNone(m, err[0][-2000:])
        self.assertEqual((int(m[1]), int(m[2])), (len(got), len({s for s, _ in got})))


def main():
    global KIN, THREADS
    argv = sys.argv[1:]
    if argv[:1] == ["--kin-search"]:
        KIN, argv = argv[1], argv[2:]
    if argv[:1] == ["--threads"]:
        THREADS, argv = ["--threads", argv[1]], argv[2:]
    prog = unittest.main(argv=[sys.argv[0]] + argv, exit=False, verbosity=2)
    r = prog.result
    for case, reason in r.skipped:
        print("skipped %s: %s" % (case.id(), reason))
    # A failing subtest fails its whole test.
    failed = {getattr(c, "test_case", c).id() for c, _ in r.failures + r.errors}
    failed |= {c.id() for c in r.unexpectedSuccesses}
    print("%d passed, %d failed" % (r.testsRun - len(failed) - len(r.skipped), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
