#!/usr/bin/env python3
"""Drops the pages of every regular file below the folders given from the
page cache (posix_fadvise DONTNEED), so the next read of them comes from the
disk; the rest of the machine's cache is left alone.
    evict.py FOLDER..."""
import os
import sys

for top in sys.argv[1:]:
    for folder, _, names in os.walk(top):
        for name in names:
            try:
                fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NOFOLLOW)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)
