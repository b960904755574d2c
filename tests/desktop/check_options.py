#!/usr/bin/env python3
"""Runs kin with its own options and with mistaken ones. --help and --version
must answer with no display at all: were a window system opened, kin would
fail to connect and never print. Anything else without a display, or with one
that cannot be reached, is one line on standard error and status 1, never
Qt's abort."""

import argparse
import os
import re
import subprocess
import sys


def free_display():
    """The number of an X display that no server here listens on."""
    n = 6000
    while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return n


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kin", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    headless = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    offscreen = dict(headless, QT_QPA_PLATFORM="offscreen")
    unreachable = dict(headless, DISPLAY=":%d" % free_display())
    no_display = (r"\Akin: no display \(DISPLAY and WAYLAND_DISPLAY are unset\); "
                  r"kin needs a graphical session: [^\n]*kin-search[^\n]*\n\Z")
    # Qt's own line on the display it tried may come first.
    not_reached = (r"(\A|\n)kin: no window system could be reached \(DISPLAY=:\d+\); "
                   r"kin needs a graphical session: [^\n]*kin-search[^\n]*\n\Z")
    usage = r"\AUsage: \S*kin \[options\]\n(.|\n)*-h, --help(.|\n)*-v, --version"
    version = rf"\Akin \(Kin\) {re.escape(args.version)}\nCopyright .*\nLicense GPLv3\+"
    # (name, arguments, environment, exit status, stdout pattern, stderr pattern)
    cases = [
        ("--help without a display", ["--help"], headless, 0, usage, r"\A\Z"),
        ("-h without a display", ["-h"], headless, 0, usage, r"\A\Z"),
        ("--version without a display", ["--version"], headless, 0, version, r"\A\Z"),
        ("-v without a display", ["-v"], headless, 0, version, r"\A\Z"),
        ("Qt's -platform before --version", ["-platform", "offscreen", "--version"], headless, 0,
         version, r"\A\Z"),
        ("--help after Qt's -platform", ["-platform", "offscreen", "--help"], offscreen, 0, usage,
         r"\A\Z"),
        ("unknown option", ["-platform", "offscreen", "--bogus"], offscreen, 2, r"\A\Z",
         r"kin: Unknown option 'bogus'\.\nTry 'kin --help'\.\n\Z"),
        ("unexpected argument", ["somewhere"], offscreen, 2, r"\A\Z",
         r"kin: unexpected argument 'somewhere'\n"),
        ("no display", [], headless, 1, r"\A\Z", no_display),
        ("unknown option without a display", ["--bogus"], headless, 1, r"\A\Z", no_display),
        ("a path without a display", ["somewhere"], headless, 1, r"\A\Z", no_display),
        ("a display that is not there", [], unreachable, 1, r"\A\Z", not_reached),
    ]
    failed = 0
    for name, argv, env, status, out, err in cases:
        try:
            r = subprocess.run([args.kin] + argv, env=env, capture_output=True, text=True,
                               timeout=60, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print(f"FAIL {name}: still running after 60 s (a window opened?)")
            failed += 1
            continue
        # Qt's note about XDG_RUNTIME_DIR is the environment's, not kin's.
        stderr = "".join(line for line in r.stderr.splitlines(keepends=True)
                         if not line.startswith("QStandardPaths:"))
        ok = r.returncode == status and re.search(out, r.stdout) and re.search(err, stderr)
        print(("PASS " if ok else "FAIL ") + name)
        if not ok:
            failed += 1
            print(f"     exit status {r.returncode} (wanted {status})\n"
                  f"     stdout: {r.stdout!r}\n     stderr: {stderr!r}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
