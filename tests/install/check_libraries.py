#!/usr/bin/env python3
"""What the programs ask of the dynamic loader.

kin-search must run where no window system is installed, and start fast: it
links no Qt library at all (loading QtCore and ICU took most of a short run's
time). No program carries a library search path with an empty or relative
entry: the loader reads those from the current folder, so a library lying
where the user stands would be loaded in place of the system's.

    check_libraries.py PROGRAM...
"""

import os
import re
import subprocess
import sys

failed = False
for program in sys.argv[1:]:
    name = os.path.basename(program)
    r = subprocess.run(["readelf", "--dynamic", program], capture_output=True, text=True,
                       timeout=60)
    if r.returncode != 0:
        sys.exit(f"readelf failed on {program}: {r.stderr.strip()}")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)
    print(f"{name} links: " + ", ".join(needed))
    if name == "kin-search":
        heavy = [lib for lib in needed if lib.startswith(("libQt", "libicu"))]
        if heavy:
            print(f"FAIL: kin-search links {heavy}")
            failed = True
    for kind, path in re.findall(r"\((RPATH|RUNPATH)\)\s+Library r\w*path: \[([^\]]*)\]",
                                 r.stdout):
        loose = [entry for entry in path.split(":")
                 if not entry.startswith(("/", "$ORIGIN", "${ORIGIN}"))]
        if loose:
            print(f"FAIL: {name} has {kind} [{path}]: an entry searches the current folder")
            failed = True
if failed:
    sys.exit(1)
print("PASS: no Qt in kin-search, no search path from the current folder")
