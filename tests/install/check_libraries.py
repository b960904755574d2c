#!/usr/bin/env python3
"""What the programs ask of the dynamic loader.

kin-search must run where no window system is installed, and start fast: it
links no Qt library at all (loading QtCore took most of a short run's time),
and of ICU, which compares names, only its common library and its data. No program carries a library search path with an empty or relative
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
    # Untranslated: the patterns below read readelf's own words.
    r = subprocess.run(["readelf", "--dynamic", program], capture_output=True, text=True,
                       timeout=60, env={**os.environ, "LC_ALL": "C"})
    if r.returncode != 0:
        sys.exit(f"readelf failed on {program}: {r.stderr.strip()}")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)
    print(f"{name} links: " + ", ".join(needed))
    if not needed:
        print(f"FAIL: no library read from readelf's output for {name}")
        failed = True
    if name == "kin-search":
        heavy = [lib for lib in needed
                 if lib.startswith("libQt") or (lib.startswith("libicu") and
                                                not lib.startswith(("libicuuc.", "libicudata.")))]
        if heavy:
            print(f"FAIL: kin-search links {heavy}")
            failed = True
    for kind, path in re.findall(r"\((RPATH|RUNPATH)\)\s+Library r\w*path: \[([^\]]*)\]",
                                 r.stdout):
        # An empty path is no path; an empty entry within one is the current folder.
        if path == "":
            continue
        anchored = re.compile(r"/|(\$ORIGIN|\$\{ORIGIN\})(/|$)")
        loose = [entry for entry in path.split(":") if not anchored.match(entry)]
        if loose:
            print(f"FAIL: {name} has {kind} [{path}]: an entry searches the current folder")
            failed = True
if failed:
    sys.exit(1)
print("PASS: no Qt in kin-search, no search path from the current folder")
