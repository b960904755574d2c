#!/usr/bin/env python3
"""A plain model of folder coverage (kin-search --coverage): for every source folder,
in the order a depth-first walk enters them, its files and bytes, those with a similar
target file that is another file, the same for its whole subtree, and the target folders
holding its own files' copies.

The folders are walked here as reference_walk walks them (scandir order; links, pipes,
sockets and devices inside a folder skipped; pseudo file systems and folders already on
the walk's path not entered); its files are compared by reference_walk's own test. What
could not be read (reference_walk's warnings, of either set) and the links met inside
folders (of either set) belong to the source folder of that path, or else of its parent.
A folder is covered when every file below it has a copy and nothing below it went unread
or uncompared; one that holds nothing is.

Run as a program it takes kin-search's options and writes a pickle of what coverage()
returns to stdout, so that it can be run as another user.
"""

import os
import pickle
import stat
import sys

import reference_walk as ref


class Folder:
    def __init__(self, path, parent):
        self.path, self.parent = path, parent
        self.files = self.bytes = self.covered_files = self.covered_bytes = 0
        self.unread = self.links = 0
        self.copies = {}  # target folder -> own files with a copy there


def _folders(item, pseudo, folders):
    """Appends the folders of one set item, in the order a walk enters them; returns
    the links met inside them."""
    links = []
    try:
        top = ref.statx(item, follow=True)
    except OSError:
        return links
    if not stat.S_ISDIR(top.mode) or top.dev in pseudo:
        return links
    try:
        fd = ref._open_dir(item)
    except OSError:
        return links
    st = os.fstat(fd)
    folders.append(Folder(item.rstrip(b"/") or b"/", None))
    stack = [(fd, len(folders) - 1, iter(ref.Walker._entries(fd)), (st.st_dev, st.st_ino))]
    on_path = {(st.st_dev, st.st_ino)}
    try:
        while stack:
            fd, at, entries, key = stack[-1]
            for name, kind in entries:
                path = ref.join(folders[at].path, name)
                if kind == "link":
                    links.append(path)
                    continue
                if kind != "dir":
                    continue
                try:
                    r = ref.statx(name, dir_fd=fd)
                except OSError:
                    continue
                if not stat.S_ISDIR(r.mode) or r.dev in pseudo or r.key in on_path:
                    continue
                try:
                    sub = ref._open_dir(name, dir_fd=fd)
                except OSError:
                    continue
                folders.append(Folder(path, at))
                stack.append((sub, len(folders) - 1, iter(ref.Walker._entries(sub)), r.key))
                on_path.add(r.key)
                break
            else:
                os.close(fd)
                stack.pop()
                on_path.discard(key)
    finally:
        for fd, _, _, _ in stack:
            os.close(fd)
    return links


def coverage(opts, source_items, target_items, skip_same=False):
    """(the folders as dicts of kin-search's --json members, whether every folder and
    every source file given as an item is covered, the warnings)."""
    ref.raise_fd_limit()
    w = ref.Walker(ref.Filters(["--skip-same-file"] if skip_same else []))
    targets = list(w.set_files(target_items))
    sources, item_files_seen = [], set()
    for item in source_items:
        walked = list(w.item_files(os.fsencode(item)))
        sources += walked
        # A set item that is a file lies in no folder of the set.
        if len(walked) == 1 and walked[0].path == os.fsencode(item) and \
                not stat.S_ISDIR(walked[0].mode):
            item_files_seen.add(id(walked[0]))
    folders, links = [], []
    for item in source_items:
        links += _folders(os.fsencode(item), w.pseudo, folders)
    for item in target_items:
        links += _folders(os.fsencode(item), w.pseudo, [])
    by_path = {}
    for i, f in enumerate(folders):
        by_path.setdefault(f.path, i)

    contents = ref.Contents(w.warnings)
    copies = {}  # id(source) -> target folders of its copies
    readable = [r for r in sources if r.unread is None]
    for s, t in ref.pairs(opts, readable, [r for r in targets if r.unread is None], contents,
                          skip_same=skip_same):
        if s.key != t.key:
            copies.setdefault(id(s), set()).add(os.path.dirname(t.path))

    item_files = item_copied = 0
    for s in sources:
        at = by_path.get(os.path.dirname(s.path))
        copied = id(s) in copies
        if at is None or id(s) in item_files_seen:
            item_files += 1
            item_copied += copied
            continue
        f = folders[at]
        f.files += 1
        f.bytes += s.size if s.unread is None else 0
        if copied:
            f.covered_files += 1
            f.covered_bytes += s.size
            for folder in copies[id(s)]:
                f.copies[folder] = f.copies.get(folder, 0) + 1
    outside = 0
    # Each path is told once, whichever walk met it.
    for path in dict.fromkeys(p for p, _ in w.warnings):
        at = by_path.get(path, by_path.get(os.path.dirname(path)))
        if at is None:
            outside += 1
        else:
            folders[at].unread += 1
    for path in set(links):
        at = by_path.get(os.path.dirname(path))
        if at is not None:
            folders[at].links += 1

    rows = []
    for f in folders:
        rows.append({"folder": f.path, "files": f.files, "bytes": f.bytes,
                     "covered_files": f.covered_files, "covered_bytes": f.covered_bytes,
                     "unread": f.unread, "links": f.links,
                     "targets": sorted(f.copies.items(), key=lambda c: (-c[1], c[0]))})
        for key in ("files", "bytes", "covered_files", "covered_bytes", "unread", "links"):
            rows[-1]["tree_" + key] = rows[-1][key]
    for i in range(len(folders) - 1, -1, -1):
        parent = folders[i].parent
        if parent is not None:
            for key in ("files", "bytes", "covered_files", "covered_bytes", "unread", "links"):
                rows[parent]["tree_" + key] += rows[i]["tree_" + key]
    for row in rows:
        row["covered"] = (row["tree_covered_files"] == row["tree_files"]
                          and row["tree_unread"] == 0 and row["tree_links"] == 0)
        if row["tree_files"] == 0:
            row["percent"] = None
        else:
            tenths = row["tree_covered_files"] * 1000 // row["tree_files"]
            if tenths == 1000 and not row["covered"]:
                tenths = 999
            row["percent"] = tenths / 10
    whole = outside == 0 and item_copied == item_files and all(r["covered"] for r in rows)
    return rows, whole, w.warnings


def main(argv):
    opts, sources, targets, skip_same = set(), [], [], False
    it = iter(argv)
    for a in it:
        if a.startswith("--") and a[2:] in ref.OPTIONS:
            opts.add(a[2:])
        elif a == "--skip-same-file":
            skip_same = True
        elif a == "--source":
            sources.append(next(it))
        elif a == "--target":
            targets.append(next(it))
        else:
            print("reference_coverage: unknown argument %r" % a, file=sys.stderr)
            return 2
    sys.stdout.buffer.write(pickle.dumps(coverage(opts, sources, targets, skip_same)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
