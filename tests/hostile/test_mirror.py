#!/usr/bin/env python3
"""kin-search --mirror: small trees with their expected lines, byte for byte, and runs over
the hostile trees checked against reference_mirror.

    test_mirror.py --kin-search PATH [unittest arguments, e.g. a class name]
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import reference_mirror as model  # noqa: E402
import reference_walk as ref  # noqa: E402
import test_hostile as h  # noqa: E402

IS_ROOT = os.geteuid() == 0
TALLY = re.compile(rb"(\d+) same, (\d+) differ, (\d+) moved, (\d+) missing, (\d+) extra\.\n")


class Link:
    """A symbolic link to `to`, as written."""

    def __init__(self, to):
        self.to = to


class HardLink:
    """Another name of the file at `of` (relative to the top)."""

    def __init__(self, of):
        self.of = of


class Folder:
    pass


class Locked:
    """A file no one but root can read."""

    def __init__(self, data):
        self.data = data


class MirrorCase(unittest.TestCase):
    maxDiff = 4000

    def setUp(self):
        if not h.KIN or not os.access(h.KIN, os.X_OK):
            self.skipTest("kin-search not built")
        self.top = tempfile.mkdtemp(prefix="kin-mirror-")
        os.chmod(self.top, 0o755)
        self.addCleanup(shutil.rmtree, self.top, True)

    def make(self, files):
        """Writes `files` (a path below the top to bytes or one of the kinds above) in order."""
        for relative, what in files.items():
            path = os.path.join(os.fsencode(self.top), os.fsencode(relative))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(what, Link):
                os.symlink(what.to, path)
            elif isinstance(what, HardLink):
                os.link(os.path.join(self.top, what.of), path)
            elif isinstance(what, Folder):
                os.makedirs(path, exist_ok=True)
            else:
                with open(path, "wb") as f:
                    f.write(what.data if isinstance(what, Locked) else what)
                os.chmod(path, 0 if isinstance(what, Locked) else 0o644)
        for d in ("s", "t"):
            os.makedirs(os.path.join(self.top, d), exist_ok=True)

    def run_kin(self, args, as_other=False, wrap=()):
        cmd = list(wrap) + [h.KIN] + h.THREADS + list(args)
        if as_other and IS_ROOT:
            cmd = h.AS_NOBODY + cmd
        return subprocess.run(cmd, cwd=self.top, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=h.RUN_TIMEOUT)

    def assertLines(self, out, want, end=b"\n", sep=b"\t"):
        """The lines of sources in any order (the walk's order is the folder's), byte for
        byte, then the extra lines in the order given."""
        records = out.split(end)
        self.assertEqual(records[-1], b"", out)
        lines = records[:-1]
        extras = [line for line in lines if line.startswith(b"extra" + sep)]
        self.assertEqual(lines[len(lines) - len(extras):], extras, "extra lines come last")
        wanted = [w.replace(b"\t", sep) for w in want]
        self.assertEqual(sorted(lines[:len(lines) - len(extras)]),
                         sorted(w for w in wanted if not w.startswith(b"extra" + sep)))
        self.assertEqual(extras, [w for w in wanted if w.startswith(b"extra" + sep)])


class MirrorTableTest(MirrorCase):
    """One small tree a row: what --mirror writes and its exit status."""

    ROWS = [
        # label, files, options, lines, status, a text of standard error
        ("each state", {
            "s/same.txt": b"same", "s/diff.txt": b"one", "s/sub/moved.txt": b"moving",
            "s/gone.txt": b"gone",
            "t/same.txt": b"same", "t/diff.txt": b"two", "t/elsewhere/moved.txt": b"moving",
            "t/extra.txt": b"extra"},
         [], [b"same\ts/same.txt", b"differs\ts/diff.txt",
              b"moved\ts/sub/moved.txt\tt/elsewhere/moved.txt", b"missing\ts/gone.txt",
              b"extra\tt/extra.txt"], 1, b"1 same, 1 differ, 1 moved, 1 missing, 1 extra.\n"),
        ("a whole copy", {"s/a": b"a", "s/sub/b": b"b", "s/empty": b"",
                          "t/a": b"a", "t/sub/b": b"b", "t/empty": b""},
         [], [b"same\ts/a", b"same\ts/sub/b", b"same\ts/empty"], 0,
         b"3 same, 0 differ, 0 moved, 0 missing, 0 extra.\n"),
        ("a file moved into a subfolder", {"s/a.txt": b"A", "s/b.txt": b"B",
                                           "t/b.txt": b"B", "t/2026/a.txt": b"A"},
         [], [b"same\ts/b.txt", b"moved\ts/a.txt\tt/2026/a.txt"], 1, None),
        ("a name in another case under Name", {"s/Photo.JPG": b"x", "t/photo.JPG": b"y"},
         ["--name"], [b"moved\ts/Photo.JPG\tt/photo.JPG"], 1, None),
        ("a name in another case under Content", {"s/Photo.JPG": b"x", "t/photo.jpg": b"x"},
         [], [b"moved\ts/Photo.JPG\tt/photo.jpg"], 1, None),
        ("a name in another case, other bytes", {"s/Photo.JPG": b"x", "t/photo.jpg": b"y"},
         [], [b"missing\ts/Photo.JPG", b"extra\tt/photo.jpg"], 1, None),
        ("Name and Content both", {"s/a.txt": b"x", "s/b.txt": b"y",
                                   "t/a.txt": b"y", "t/sub/B.TXT": b"y"},
         ["--name", "--content"], [b"differs\ts/a.txt", b"moved\ts/b.txt\tt/sub/B.TXT"], 1,
         None),
        ("the path's copy counts, other copies do not matter",
         {"s/a": b"x", "t/a": b"x", "t/old/a": b"x"}, [], [b"same\ts/a"], 0, None),
        ("two source files, one copy", {"s/a": b"x", "s/b": b"x", "t/a": b"x"},
         [], [b"same\ts/a", b"moved\ts/b\tt/a"], 1, None),
        ("a hard link at the path is no copy",
         {"s/a": b"x", "t/a": HardLink("s/a"), "t/old/a": b"x"},
         [], [b"differs\ts/a"], 1, b"1 source file is itself at its path in the target"),
        ("hard links only", {"s/a": b"x", "s/b": b"y", "t/a": HardLink("s/a"),
                             "t/b": HardLink("s/b")},
         [], [b"differs\ts/a", b"differs\ts/b"], 1, b"2 source files are themselves"),
        ("a hard link elsewhere is no copy", {"s/a": b"x", "t/other": HardLink("s/a")},
         [], [b"missing\ts/a", b"extra\tt/other"], 1, None),
        ("a folder at the path", {"s/x": b"x", "t/x/y": b"x"}, [], [b"differs\ts/x"], 1, None),
        ("a symbolic link at the path", {"s/a": b"x", "t/real": b"x", "t/a": Link("real")},
         [], [b"differs\ts/a"], 1, None),
        ("a symbolic link inside the source", {"s/a": b"x", "s/l": Link("a"), "t/a": b"x",
                                               "t/l": Link("a")},
         [], [b"same\ts/a"], 1,
         b"1 symbolic link inside the source folder was not followed: the target was not "
         b"checked for it.\n"),
        ("a file the filters leave out at the path",
         {"s/big": b"1", "t/big": b"22", "t/copy": b"1"}, ["--max-size", "1"],
         [b"differs\ts/big"], 1, None),
        ("a name both sides exclude", {"s/a": b"x", "s/junk.tmp": b"1", "t/a": b"x"},
         ["--exclude", "*.tmp"], [b"same\ts/a"], 0, None),
        ("an empty source file, empty target files", {"s/e": b"", "t/e": b"", "t/f": b""},
         [], [b"same\ts/e"], 0, None),
        ("folders the target lacks", {
            "s/new/deep/a": b"1", "s/new/deep/b": b"2", "s/new/c": b"3", "s/newer/d": b"4",
            "s/e": b"5", "t/e": b"5", "t/x": b"1", "t/newer/d": b"6"},
         [], [b"moved\ts/new/deep/a\tt/x", b"missing\ts/new/deep/b", b"missing\ts/new/c",
              b"differs\ts/newer/d", b"same\ts/e"], 1, None),
        ("a link to a folder on the way", {"s/l/a": b"1", "t/real/a": b"1", "t/l": Link("real")},
         [], [b"differs\ts/l/a"], 1, None),
        ("a folder the source has and the target has as a file",
         {"s/d/a": b"x", "t/d": b"x"}, [], [b"moved\ts/d/a\tt/d"], 1, None),
    ]

    def test_rows(self):
        for label, files, options, lines, status, told in self.ROWS:
            with self.subTest(label):
                self.setUp()
                self.make(files)
                r = self.run_kin(["--mirror"] + options + ["--source", "s", "--target", "t"])
                self.assertLines(r.stdout, lines)
                self.assertEqual(r.returncode, status, r.stderr)
                if told is not None:
                    self.assertIn(told, r.stderr)

    def test_unreadable_files_are_never_same(self):
        if IS_ROOT and subprocess.run(h.AS_NOBODY + ["true"]).returncode != 0:
            self.skipTest("cannot run as nobody")
        rows = [
            ("an unreadable target file at the path", {"s/a": b"x", "t/a": Locked(b"x")},
             [b"differs\ts/a"]),
            ("an unreadable source file", {"s/a": Locked(b"x"), "t/a": b"x"},
             [b"differs\ts/a"]),
            ("an unreadable source file, nothing at its path",
             {"s/a": Locked(b"x"), "s/b": b"y", "t/b": b"y", "t/c": b"x"},
             [b"missing\ts/a", b"same\ts/b", b"extra\tt/c"]),
        ]
        for label, files, lines in rows:
            with self.subTest(label):
                self.setUp()
                self.make(files)
                r = self.run_kin(["--mirror", "--source", "s", "--target", "t"], as_other=True)
                self.assertLines(r.stdout, lines)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(b"could not be read or examined", r.stderr)

    def test_moved_names_the_first_target_in_target_order(self):
        self.make({"s/sub/a": b"x", "t/p/a": b"x", "t/q/a": b"x", "t/r/a": b"x"})
        plain = self.run_kin(["--content", "--source", "s", "--target", "t"])
        first = plain.stdout.split(b"\n")[0].split(b"\t")[1]
        r = self.run_kin(["--mirror", "--source", "s", "--target", "t"])
        self.assertEqual(r.stdout, b"moved\ts/sub/a\t" + first + b"\n")

    def test_the_source_reached_again_is_no_backup(self):
        self.make({"s/a": b"x", "s/sub/b": b"y"})
        os.rmdir(os.path.join(self.top, "t"))
        os.symlink("s", os.path.join(self.top, "t"))
        every = [b"differs\ts/a", b"differs\ts/sub/b"]
        for label, target in (("a link to the source", "t"), ("the source itself", "s"),
                              ("the source by another path", "./s/")):
            with self.subTest(label):
                r = self.run_kin(["--mirror", "--source", "s", "--target", target])
                self.assertLines(r.stdout, every)
                self.assertEqual(r.returncode, 1, r.stderr)
        os.unlink(os.path.join(self.top, "t"))
        os.mkdir(os.path.join(self.top, "t"))
        prefix = ["unshare", "-m"] if IS_ROOT else ["unshare", "-Urm"]
        bind = prefix + ["sh", "-c", 'mount --bind "$0" "$1" && shift && exec "$@"',
                         os.path.join(self.top, "s"), os.path.join(self.top, "t")]
        probe = subprocess.run(bind + ["true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here: %s" % probe.stderr.decode().strip())
        r = self.run_kin(["--mirror", "--source", "s", "--target", "t"], wrap=bind)
        self.assertLines(r.stdout, every)
        self.assertEqual(r.returncode, 1, r.stderr)

    def test_formats(self):
        self.make({"s/same": b"same", "s/sub/moved": b"m", b"s/caf\xe9": b"z",
                   "t/same": b"same", "t/m": b"m", "t/extra,\"x\"": b"e"})
        args = ["--mirror", "--source", "s", "--target", "t"]
        odd = b"s/caf\xe9"
        lines = [b"same\ts/same", b"moved\ts/sub/moved\tt/m", b"missing\t" + odd,
                 b"extra\tt/extra,\"x\""]
        tab = self.run_kin(args).stdout
        self.assertLines(tab, lines)
        # No path here holds a TAB or a LF: -0 writes the same fields, each ended by NUL.
        self.assertEqual(self.run_kin(args + ["-0"]).stdout,
                         tab.replace(b"\t", b"\0").replace(b"\n", b"\0"))
        csv = self.run_kin(args + ["--csv"]).stdout
        self.assertTrue(csv.startswith(b"state,source,target\r\n"), csv)
        self.assertLines(csv[len(b"state,source,target\r\n"):],
                         [b"same,s/same,", b"moved,s/sub/moved,t/m",
                          b"missing,s/caf\xef\xbf\xbd,", b"extra,,\"t/extra,\"\"x\"\"\""],
                         end=b"\r\n", sep=b",")
        rows = [json.loads(line) for line in self.run_kin(args + ["--json"]).stdout.splitlines()]
        self.assertEqual(rows[-1], {"state": "extra", "target": "t/extra,\"x\""})
        self.assertCountEqual(rows[:-1], [
            {"state": "same", "source": "s/same"},
            {"state": "moved", "source": "s/sub/moved", "target": "t/m"},
            {"state": "missing", "source": "s/caf\ufffd", "source_base64": "cy9jYWbp"}])

    def test_usage(self):
        self.make({"s/a": b"x", "t/a": b"x", "list": b"s\n"})
        rows = [
            (["--source", "s", "--source", "t", "--target", "t"], b"exactly one --source"),
            (["--source-from", "list", "--target", "t"], b"exactly one --source"),
            (["--source", "s", "--target", "t", "--unmatched"], b"exclude each other"),
            (["--source", "s/a", "--target", "t"], b"s/a: --mirror compares two folders"),
            (["--source", "s", "--target", "nosuch"], b"nosuch: No such file or directory"),
            (["--source", "s", "--target-set", "never-read.jsonl"], b"--mirror takes no --save-set"),
        ]
        for args, message in rows:
            with self.subTest(args=args):
                r = self.run_kin(["--mirror"] + args)
                self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
                self.assertIn(message, r.stderr)
        empty = self.run_kin(["--mirror", "--source", "s", "--target", "t/a/.."])
        self.assertEqual(empty.returncode, 2)
        os.unlink(os.path.join(self.top, "t/a"))
        r = self.run_kin(["--mirror", "--source", "s", "--target", "t"])
        self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
        self.assertIn(b"No files in the target!", r.stderr)

    def test_help_tells_the_question_and_the_default(self):
        text = b" ".join(self.run_kin(["--help"]).stdout.split())
        self.assertIn(b"What is not yet on the backup, and what differs?", text)
        self.assertIn(b"--mirror alone means --mirror --content", text)


class MirrorModelTest(h.TreeCase):
    """The hostile trees, each option set and filter, against the model."""

    def assertMirror(self, opts, source, target, filter_args=()):
        lines, warnings, status = model.mirror(opts, source, target, ref.Filters(filter_args))
        r = h.run_kin(opts, [source], [target], extra=("--mirror", "--print0") + tuple(filter_args))
        self.assertEqual(r.stdout, model.as_print0(lines), r.stderr[-2000:])
        self.assertEqual(r.returncode, status, r.stderr[-2000:])
        m = TALLY.search(r.stderr)
        self.assertIsNotNone(m, r.stderr[-2000:])
        counts = [sum(1 for line in lines if line[0] == s)
                  for s in ("same", "differs", "moved", "missing", "extra")]
        self.assertEqual([int(x) for x in m.groups()], counts)

    def test_option_sets(self):
        for opts in ({"content"}, {"name"}, {"name", "extension"}, {"size"},
                     {"size", "modified"}, {"name", "content"}, {"created"}, set(ref.OPTIONS)):
            with self.subTest(opts=sorted(opts)):
                self.assertMirror(opts, self.src, self.tgt)

    def test_filters(self):
        for args in (["--skip-empty"], ["--exclude", "*.txt"], ["--no-hidden"],
                     ["--max-size", "8"], ["--exclude", "case/*"], ["--skip-same-file"]):
            with self.subTest(args=args):
                self.assertMirror({"content"}, self.src, self.tgt, args)

    def test_the_tree_against_itself_and_its_parts(self):
        for source, target in ((self.src, self.src), (self.src + "/plain", self.tgt + "/plain"),
                               (self.src, self.root), (self.root, self.tgt)):
            with self.subTest(source=source, target=target):
                self.assertMirror({"content"}, source, target)


if __name__ == "__main__":
    argv = sys.argv[1:]
    if argv[:1] == ["--kin-search"]:
        h.KIN, argv = argv[1], argv[2:]
    if argv[:1] == ["--threads"]:
        h.THREADS, argv = ["--threads", argv[1]], argv[2:]
    sys.argv[1:] = argv
    h.main.__globals__["KIN"] = h.KIN
    unittest.main(argv=[sys.argv[0]] + argv, verbosity=2)
