#!/usr/bin/env python3
"""kin-search --coverage over the hostile tree, checked against reference_coverage.

    test_coverage.py --kin-search PATH [unittest arguments, e.g. a class name]
"""

import base64
import json
import os
import pickle
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import reference_coverage as model  # noqa: E402
import test_hostile as h  # noqa: E402

OPTION_SETS = ({"content"}, {"name"}, {"size", "content"}, {"name", "extension", "size"},
               {"modified"}, set(h.ref.OPTIONS))


def decode(row):
    """A --json record with its paths as bytes and its targets as (folder, files)."""
    def path(obj):
        if "folder_base64" in obj:
            return base64.b64decode(obj["folder_base64"])
        return obj["folder"].encode("utf-8")
    row = dict(row)
    row["targets"] = [(path(t), t["files"]) for t in row["targets"]]
    row["folder"] = path(row)
    row.pop("folder_base64", None)
    return row


class CoverageTest(h.TreeCase):
    def assertCoverage(self, opts, sources, targets, as_nobody=False, extra=()):
        if as_nobody:
            cmd = h.AS_NOBODY + [sys.executable, os.path.join(HERE, "reference_coverage.py")] \
                + h.option_args(opts) + h.item_args(sources, targets) + list(extra)
            r = subprocess.run(cmd, capture_output=True, timeout=h.RUN_TIMEOUT, check=True)
            want, whole, warnings = pickle.loads(r.stdout)
        else:
            want, whole, warnings = model.coverage(opts, sources, targets,
                                                   skip_same="--skip-same-file" in extra)
        r = h.run_kin(opts, sources, targets, extra=("--coverage", "--json", "-q") + tuple(extra),
                      as_nobody=as_nobody)
        got = [decode(json.loads(line)) for line in r.stdout.splitlines()]
        self.assertEqual(len(got), len(want))
        for g, w in zip(got, want):
            self.assertEqual(g, w)
        self.assertEqual(r.returncode, 2 if warnings else 0 if whole else 1, r.stderr[-2000:])
        return got

    def test_option_sets(self):
        for opts in OPTION_SETS:
            with self.subTest(opts=sorted(opts)):
                rows = self.assertCoverage(opts, [self.src], [self.tgt])
                self.assertTrue(any(r["targets"] for r in rows))

    def test_the_same_tree_on_both_sides(self):
        # The same file is no copy of itself; with --skip-same-file it is not
        # even paired.
        for extra in ((), ("--skip-same-file",)):
            with self.subTest(extra=extra):
                self.assertCoverage({"content"}, [self.src], [self.src], extra=extra)

    def test_several_items(self):
        self.assertCoverage({"name", "size"}, [self.src + "/plain", self.src + "/odd",
                                               self.src + "/plain/README"], [self.tgt])

    def test_unreadable_entries_as_nobody(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run kin-search as nobody")
        if subprocess.run(h.AS_NOBODY + ["test", "-x", h.KIN]).returncode != 0:
            self.skipTest("nobody may not run %s" % h.KIN)
        for opts in ({"name"}, {"content"}):
            with self.subTest(opts=sorted(opts)):
                rows = self.assertCoverage(opts, [self.src], [self.tgt], as_nobody=True)
                self.assertTrue(any(r["unread"] for r in rows))
                self.assertFalse(any(r["covered"] for r in rows if r["tree_unread"]))


if __name__ == "__main__":
    sys.exit(h.main())
