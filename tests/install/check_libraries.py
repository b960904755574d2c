#!/usr/bin/env python3
"""kin-search must run where no window system is installed: of Qt it may
link QtCore alone."""

import re
import subprocess
import sys

program = sys.argv[1]
r = subprocess.run(["readelf", "--dynamic", program], capture_output=True, text=True, timeout=60)
if r.returncode != 0:
    sys.exit(f"readelf failed: {r.stderr.strip()}")
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)
qt = [lib for lib in needed if lib.startswith("libQt")]
print("kin-search links: " + ", ".join(needed))
if qt != ["libQt6Core.so.6"]:
    sys.exit(f"FAIL: Qt libraries {qt}, wanted libQt6Core.so.6 alone")
print("PASS: of Qt, QtCore alone")
