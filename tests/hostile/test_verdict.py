#!/usr/bin/env python3
"""The backup answer of kin-search (--unmatched) and the failures that must never read as
success: a "backup" that is the source itself, parts that cannot be read, limits of the
system, a closed or non-blocking output, a pseudo file system reached without the mount
table.

    test_verdict.py --kin-search PATH [unittest arguments, e.g. a class name]
"""

import fcntl
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import test_hostile as h  # noqa: E402

VERDICT = re.compile(rb"(\d+) of (\d+) source files (?:has|have) no similar target file \((\d+) bytes?\)\.\n")
UNREAD = re.compile(rb"(\d+) (?:folder or file|folders and files) could not be read or examined")
LINKS = re.compile(rb"(\d+) symbolic links? inside folders (?:was|were) not followed\.")
IS_ROOT = os.geteuid() == 0


def files_of(tree):
    """Every regular file below `tree`, as paths, in no particular order."""
    found = []
    for folder, _, names in os.walk(tree):
        found += [os.path.join(folder, n) for n in names
                  if os.path.isfile(os.path.join(folder, n)) and not os.path.islink(os.path.join(folder, n))]
    return sorted(found)


class VerdictCase(unittest.TestCase):
    maxDiff = 4000

    def setUp(self):
        if not h.KIN or not os.access(h.KIN, os.X_OK):
            self.skipTest("kin-search not built")
        self.top = tempfile.mkdtemp(prefix="kin-verdict-")
        os.chmod(self.top, 0o755)  # run as nobody, the tree must be readable to it
        self.addCleanup(self._remove)

    def _remove(self):
        for folder, dirs, _ in os.walk(self.top):
            for d in dirs:
                os.chmod(os.path.join(folder, d), 0o755)
        shutil.rmtree(self.top, ignore_errors=True)

    def write(self, relative, data):
        path = os.path.join(self.top, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        return path

    def run_kin(self, args, as_other=False, preexec=None, wrap=(), **kw):
        """kin-search with `args`; as_other runs it as a user without rights to what is
        locked: nobody when we are root, ourselves otherwise."""
        cmd = list(wrap) + [h.KIN] + h.THREADS + list(args)
        if as_other and IS_ROOT:
            cmd = h.AS_NOBODY + cmd
        return subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=h.RUN_TIMEOUT, preexec_fn=preexec, **kw)


class BackupVerdictTest(VerdictCase):
    """`--unmatched --content --source S --target B && echo complete`, the README's example,
    for backups that are not what they seem."""

    def setUp(self):
        super().setUp()
        self.src = os.path.join(self.top, "Photos")
        self.sizes = {}
        for name, data in (("a.jpg", b"alpha" * 100), ("b.jpg", b"bravo" * 7), ("sub/c.jpg", b"charlie")):
            self.sizes[self.write("Photos/" + name, data)] = len(data)
        if not IS_ROOT and subprocess.run(["true"]).returncode != 0:
            self.skipTest("cannot run programs")

    def backup(self, kind):
        """The target for one row, made from the source as `kind` says."""
        b = os.path.join(self.top, "backup")
        if kind in ("copy", "copy missing b", "unreadable target folder"):
            shutil.copytree(self.src, b, symlinks=True)
            if kind == "copy missing b":
                os.unlink(os.path.join(b, "b.jpg"))
            if kind == "unreadable target folder":
                os.chmod(os.path.join(b, "sub"), 0)
        elif kind == "link to the source":
            os.symlink(self.src, b)
        elif kind == "hard links":
            for path in files_of(self.src):
                target = os.path.join(b, os.path.relpath(path, self.src))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                os.link(path, target)
        elif kind == "bind mount":
            os.makedirs(b)
        return b

    def rows(self):
        a, bj, c = (os.path.join(self.src, n) for n in ("a.jpg", "b.jpg", "sub/c.jpg"))
        every = [a, bj, c]
        # label, backup, what is locked, extra items or options, as another user,
        # then the status, the files listed, the unread count of the verdict
        return [
            ("a real copy", "copy", None, [], 0, [], 0),
            ("a copy missing a file", "copy missing b", None, [], 1, [bj], 0),
            ("a symbolic link to the source", "link to the source", None, [], 1, every, 0),
            ("hard links to the source's files", "hard links", None, [], 1, every, 0),
            ("a bind mount of the source", "bind mount", None, [], 1, every, 0),
            ("an unreadable source folder", "copy", "Photos/sub", [], 2, [], 1),
            ("an unreadable source file", "copy", "Photos/a.jpg", [], 2, [a], 1),
            ("a mistyped set item", "copy", None, ["--source", self.src + "/nosuch"], 2, [], 1),
            ("an unreadable target folder", "unreadable target folder", None, [], 2, [c], 1),
            ("quiet", "copy missing b", None, ["-q"], 1, [bj], None),
        ]

    def test_verdicts(self):
        for label, kind, locked, extra, status, listed, unread in self.rows():
            with self.subTest(label):
                self._row(kind, locked, extra, status, listed, unread)

    def _row(self, kind, locked, extra, status, listed, unread):
        b = self.backup(kind)
        try:
            if locked:
                os.chmod(os.path.join(self.top, locked), 0)
            self._check(kind, b, locked, extra, status, listed, unread)
        finally:
            if locked:
                os.chmod(os.path.join(self.top, locked), 0o755 if locked.endswith("sub") else 0o644)
            self._remove_backup(b)

    def _check(self, kind, b, locked, extra, status, listed, unread):
        as_other = locked is not None or kind == "unreadable target folder"
        if as_other and IS_ROOT and subprocess.run(h.AS_NOBODY + ["test", "-r", self.top]).returncode != 0:
            self.skipTest("nobody cannot read the test folder")
        args = ["--unmatched", "--content", "--print0", "--source", self.src, "--target", b] + extra
        wrap = ()
        if kind == "bind mount":
            wrap = self._namespace_with_bind(self.src, b)
        r = self.run_kin(args, as_other=as_other, wrap=wrap)
        got = sorted(p.decode() for p in r.stdout.split(b"\0")[:-1])
        self.assertEqual((r.returncode, got), (status, sorted(listed)), r.stderr[-2000:])
        if unread is None:
            self.assertEqual(r.stderr, b"")
            return
        verdict = VERDICT.search(r.stderr)
        self.assertIsNotNone(verdict, r.stderr)
        self.assertEqual(int(verdict[1]), len(listed))
        self.assertEqual(int(verdict[3]), sum(self.sizes.get(p, 0) for p in listed))
        told = UNREAD.search(r.stderr)
        self.assertEqual(int(told[1]) if told else 0, unread, r.stderr)
        # Every item that could not be read is named with its reason.
        if unread:
            self.assertRegex(r.stderr, rb"kin-search: [^\n]+: [^\n]+\n")

    def _namespace_with_bind(self, source, mount_point):
        """A command prefix running kin-search in a mount namespace of its own, with the
        source bound at `mount_point`; the row is skipped where none can be made."""
        prefix = ["unshare", "-m"] if IS_ROOT else ["unshare", "-Urm"]
        probe = subprocess.run(prefix + ["sh", "-c", 'mount --bind "$0" "$1"', source, mount_point],
                               capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here: %s" % probe.stderr.decode().strip())
        return prefix + ["sh", "-c", 'mount --bind "$0" "$1" && shift && exec "$@"', source, mount_point]

    def _remove_backup(self, b):
        if os.path.islink(b):
            os.unlink(b)
        elif os.path.isdir(b):
            for folder, dirs, _ in os.walk(b):
                for d in dirs:
                    os.chmod(os.path.join(folder, d), 0o755)
            shutil.rmtree(b)

    def test_links_inside_folders_are_counted(self):
        b = self.backup("copy")
        os.symlink(os.path.join(self.src, "a.jpg"), os.path.join(self.src, "sub/to-a"))
        os.symlink("nowhere", os.path.join(self.src, "dangling"))
        r = self.run_kin(["--unmatched", "--content", "--source", self.src, "--target", b])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(int(LINKS.search(r.stderr)[1]), 2, r.stderr)
        # What --help says of links is what the run does.
        help_text = self.run_kin(["--help"]).stdout
        self.assertIn(b"symbolic links inside folders are not", help_text.replace(b"\n", b" ").replace(b"  ", b" "))

    def test_closed_pipe_ends_quietly(self):
        for i in range(4000):
            self.write("many/f%d" % i, b"%d" % i)
        self.write("other/x", b"x")
        r = self.run_kin(["--unmatched", "--content", "--source", self.top + "/many", "--target",
                          self.top + "/other"], wrap=("bash", "-c", 'set -o pipefail; "$@" | head -c 1 >"$HEAD_OUT"', "--"),
                         env=dict(os.environ, HEAD_OUT=self.top + "/head.out"))
        self.assertEqual(r.returncode, 141, r.stderr)
        self.assertEqual(r.stderr, b"")


class LimitsTest(VerdictCase):
    """Limits of the system make a run slower, never shorter and never an abort."""

    def setUp(self):
        super().setUp()
        for i in range(60):
            for j in range(4):
                self.write("s/d%d/e%d/f" % (i, j), b"%d-%d" % (i, j))
                self.write("t/d%d/e%d/f" % (i, j), b"%d-%d" % (i, j))
        self.args = ["--content", "--print0", "--source", self.top + "/s", "--target", self.top + "/t"]
        self.whole = self.run_kin(self.args)
        self.assertEqual(self.whole.returncode, 0, self.whole.stderr)

    def assertSameAnswer(self, r):
        self.assertGreaterEqual(r.returncode, 0, "killed by signal %d" % -r.returncode)
        self.assertEqual(r.returncode, self.whole.returncode, r.stderr[-2000:])
        self.assertEqual(sorted(h.parse_print0(r.stdout)), sorted(h.parse_print0(self.whole.stdout)))

    def test_few_descriptors(self):
        # A sanitizer's runtime needs descriptors of its own to check memory.
        with open(h.KIN, "rb") as f:
            sanitized = b"__ubsan_handle" in f.read()
        for limit in (20, 64) if sanitized else (12, 20, 64):
            with self.subTest(limit=limit):
                r = self.run_kin(self.args, preexec=lambda: resource.setrlimit(
                    resource.RLIMIT_NOFILE, (limit, resource.getrlimit(resource.RLIMIT_NOFILE)[1])))
                self.assertSameAnswer(r)
                self.assertNotIn(b"Too many open files", r.stderr)

    def test_little_address_space(self):
        limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (400 << 20, resource.getrlimit(resource.RLIMIT_AS)[1]))
        # A sanitized build maps more than that before it starts.
        if self.run_kin(["--version"], preexec=limit).returncode != 0:
            self.skipTest("this build of kin-search cannot start within 400 MB of address space")
        self.assertSameAnswer(self.run_kin(self.args, preexec=limit))

    def test_no_threads_to_be_had(self):
        # Root's own processes are not held to the limit: the run is nobody's then.
        if IS_ROOT and subprocess.run(h.AS_NOBODY + ["test", "-r", self.top]).returncode != 0:
            self.skipTest("nobody cannot read the test folder")
        limit = lambda: resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
        # A leak-checking build needs a thread of its own to end.
        if self.run_kin(["--version"], as_other=True, preexec=limit).returncode != 0:
            self.skipTest("this build of kin-search cannot end without a thread of its own")
        r = self.run_kin(self.args + ["--threads", "4"], as_other=True, preexec=limit)
        self.assertSameAnswer(r)
        self.assertIn(b"the system refused", r.stderr)

    def test_non_blocking_output(self):
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
        chunks = []

        def slow_reader():
            with os.fdopen(read_end, "rb", buffering=0) as f:
                while True:
                    time.sleep(0.002)
                    chunk = f.read(4096)
                    if not chunk:
                        return
                    chunks.append(chunk)

        reader = threading.Thread(target=slow_reader)
        reader.start()
        args = ["--size", "--print0", "--source", self.top + "/s", "--target", self.top + "/t"]
        p = subprocess.Popen([h.KIN] + h.THREADS + args,
                             stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE)
        os.close(write_end)
        err = p.communicate(timeout=h.RUN_TIMEOUT)[1]
        reader.join()
        self.assertEqual(p.returncode, 0, err)
        self.assertNotIn(b"write error", err)
        self.assertEqual(b"".join(chunks), self.run_kin(args).stdout)


class PseudoWithoutTableTest(VerdictCase):
    """A pseudo file system inside a set, where the mount table cannot be read: told by
    the kind of file system of the folder itself."""

    def test_proc_inside_the_source(self):
        src, tgt = self.top + "/s", self.top + "/t"
        self.write("s/x", b"x")
        os.makedirs(src + "/p")
        self.write("t/x", b"x")
        self.write("t/empty", b"")
        # /proc hidden under an empty tmpfs, so no mount table can be read, and a proc
        # mounted in the source.
        script = 'mount -t tmpfs none /proc && mount -t proc proc "$0/p" && exec "$@"'
        for prefix in (["unshare", "-m"], ["unshare", "-Urmpf"]) if IS_ROOT else (["unshare", "-Urmpf"],):
            probe = subprocess.run(prefix + ["sh", "-c", script, src, "test", "-e", src + "/p/self"],
                                   capture_output=True)
            if probe.returncode == 0:
                break
        else:
            self.skipTest("no private mount namespace with proc here: %s" % probe.stderr.decode().strip())
        for threads in (["--threads", "1"], []):
            with self.subTest(threads=threads):
                r = self.run_kin(["--content", "--print0", "--source", src, "--target", tgt] + threads,
                                 wrap=prefix + ["sh", "-c", script, src])
                self.assertEqual(h.parse_print0(r.stdout), [(src.encode() + b"/x", tgt.encode() + b"/x")],
                                 r.stderr[-2000:])


if __name__ == "__main__":
    sys.exit(h.main())
