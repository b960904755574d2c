#!/usr/bin/env python3
"""A plain model of `kin-search --mirror`: the state of each source file by its path below
the source folder, then the target files nothing accounts for.

It walks both folders as reference_walk does and takes its similar pairs, then for each
source file in walk order: `same` when the target file at the same relative path is
similar, `differs` when the path holds a listed target file that is not, or anything else
(a folder, a link, a file the filters leave out; whatever lstat does not call missing),
`moved` with the first similar target file in walk order when the path holds nothing,
else `missing`. A target file that is the source file itself (the same device and inode)
is never similar to it. Then `extra` for each listed target file with no source file at
its path and similar to none.
"""

import errno
import os

import reference_walk as ref


def _prefix(folder):
    folder = os.fsencode(folder)
    while len(folder) > 1 and folder.endswith(b"/"):
        folder = folder[:-1]
    return folder if folder.endswith(b"/") else folder + b"/"


def _holds_something(path):
    try:
        os.lstat(path)
        return True
    except OSError as e:
        return e.errno not in (errno.ENOENT, errno.ENOTDIR)


def source_links(folder, filters):
    """The symbolic links a walk of `folder` passes over (not entering other devices)."""
    top = os.fsencode(folder)
    dev = os.stat(top).st_dev
    count = 0
    for here, dirs, names in os.walk(top):
        relative = os.path.relpath(here, top)
        relative = b"" if relative == b"." else relative
        kept = []
        for d in dirs:
            p = os.path.join(here, d)
            if not filters.admits_name(relative, d):
                continue
            if os.path.islink(p):
                count += 1
            elif os.lstat(p).st_dev == dev:
                kept.append(d)
        dirs[:] = kept
        count += sum(1 for n in names if filters.admits_name(relative, n)
                     and os.path.islink(os.path.join(here, n)))
    return count


def mirror(opts, source, target, filters=None):
    """(lines as (state, path) or ("moved", source path, target path), warnings, the exit
    status a run must end with)."""
    ref.raise_fd_limit()
    filters = filters or ref.Filters()
    w = ref.Walker(filters)
    targets = [t for t in w.item_files(os.fsencode(target)) if t.unread is None]
    sources = list(w.item_files(os.fsencode(source)))
    contents = ref.Contents(w.warnings)
    sp, tp = _prefix(source), _prefix(target)
    place = {id(t): i for i, t in enumerate(targets)}
    by_path = {}
    for i, t in enumerate(targets):
        by_path.setdefault(t.path[len(tp):], i)
    similar = {}
    readable = [s for s in sources if s.unread is None]
    for s, t in ref.pairs(opts, readable, targets, contents):
        if s.key != t.key:
            similar.setdefault(id(s), []).append(place[id(t)])
    accounted = set()
    lines = []
    for s in sources:
        relative = s.path[len(sp):]
        at = by_path.get(relative)
        found = similar.get(id(s), [])
        accounted.update(found)
        if at is not None:
            accounted.add(at)
        if at is not None and at in found:
            lines.append(("same", s.path))
        elif at is not None or _holds_something(tp + relative):
            lines.append(("differs", s.path))
        elif found:
            lines.append(("moved", s.path, targets[min(found)].path))
        else:
            lines.append(("missing", s.path))
    lines += [("extra", t.path) for i, t in enumerate(targets) if i not in accounted]
    if w.warnings:
        status = 2
    elif all(line[0] == "same" for line in lines) and lines and not source_links(source, filters):
        status = 0
    else:
        status = 1
    return lines, w.warnings, status


def as_print0(lines):
    return b"".join(b"\0".join((line[0].encode(),) + line[1:]) + b"\0" for line in lines)
