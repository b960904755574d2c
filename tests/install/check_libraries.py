#!/usr/bin/env python3
"""kin-search must run where no window system is installed, and start fast:
it links no Qt library at all (loading QtCore and ICU took most of a short
run's time)."""

import re
import subprocess
import sys

program = sys.argv[1]
r = subprocess.run(["readelf", "--dynamic", program], capture_output=True, text=True, timeout=60)
if r.returncode != 0:
    sys.exit(f"readelf failed: {r.stderr.strip()}")
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)
print("kin-search links: " + ", ".join(needed))
heavy = [lib for lib in needed if lib.startswith(("libQt", "libicu"))]
if heavy:
    sys.exit(f"FAIL: kin-search links {heavy}")
print("PASS: no Qt, no ICU")
