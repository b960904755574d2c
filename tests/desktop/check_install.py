#!/usr/bin/env python3
"""Installs the desktop component of a build into a temporary prefix and
checks what a desktop and a software centre read from it."""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "org.velmoralab.Kin"
# The languages of translations/, besides English.
LANGUAGES = ("de", "fr")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
KIN_SEARCH_SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUT",
                       "EXIT STATUS", "SIGNALS", "EXAMPLES", "SEE ALSO")
KIN_SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "SEE ALSO")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"PASS {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}" + (f"\n     {detail}" if detail else ""))
        return ok

    @staticmethod
    def skip(name, reason):
        print(f"SKIP {name}: {reason}")


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def read_desktop_entry(path):
    entry = {}
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


def roff_sections(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(".SH "):
                current = line[4:].strip().strip('"')
                sections[current] = []
            elif current is not None:
                sections[current].append(line)
    return sections


def roff_long_options(lines):
    # Hyphens inside a name are written \- as well: --source-from is \-\-source\-from.
    names = re.findall(r"\\-\\-([a-z0-9](?:[a-z0-9-]|\\-)*)", "".join(lines))
    return {n.replace("\\-", "-") for n in names}


def check_files(c, prefix):
    share = os.path.join(prefix, "share")
    wanted = [
        f"applications/{APP_ID}.desktop",
        f"metainfo/{APP_ID}.metainfo.xml",
        f"icons/hicolor/scalable/apps/{APP_ID}.svg",
        "man/man1/kin.1",
        "man/man1/kin-search.1",
    ] + [f"icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES]
    missing = [w for w in wanted if not os.path.isfile(os.path.join(share, w))]
    c.check("every file is installed", not missing, "missing: " + ", ".join(missing))

    wrong = []
    for n in ICON_SIZES:
        path = os.path.join(share, f"icons/hicolor/{n}x{n}/apps/{APP_ID}.png")
        if os.path.isfile(path) and png_size(path) != (n, n):
            wrong.append(f"{n}x{n}: {png_size(path)}")
    c.check("each PNG icon is a PNG of its folder's size", not wrong, "; ".join(wrong))

    svg = os.path.join(share, f"icons/hicolor/scalable/apps/{APP_ID}.svg")
    if os.path.isfile(svg):
        try:
            root = ET.parse(svg).getroot()
            c.check("the scalable icon is an SVG document", root.tag.endswith("}svg") or root.tag == "svg",
                    f"root element {root.tag}")
        except ET.ParseError as e:
            c.check("the scalable icon is an SVG document", False, str(e))


def check_desktop_entry(c, prefix):
    path = os.path.join(prefix, "share/applications", f"{APP_ID}.desktop")
    if not os.path.isfile(path):
        return
    entry = read_desktop_entry(path)
    icon = entry.get("Icon", "")
    c.check("the desktop entry's icon is installed under that name",
            os.path.isfile(os.path.join(prefix, f"share/icons/hicolor/scalable/apps/{icon}.svg")),
            f"Icon={icon}")
    c.check("the desktop entry starts kin", entry.get("Exec", "").split()[:1] == ["kin"],
            f"Exec={entry.get('Exec')}")

    for language in LANGUAGES:
        missing = [key for key in ("Name", "GenericName", "Comment")
                   if not entry.get(f"{key}[{language}]")]
        c.check(f"the desktop entry speaks {language}", not missing, "missing: " + ", ".join(missing))

    tool = shutil.which("desktop-file-validate")
    if not tool:
        Checks.skip("desktop-file-validate", "the tool is not installed")
        return
    r = run([tool, path])
    report = (r.stdout + r.stderr).strip()
    # Hints and warnings are printed without failing the exit status; none is acceptable.
    c.check("desktop-file-validate reports nothing", r.returncode == 0 and not report, report)


def check_metainfo(c, prefix, source, version):
    path = os.path.join(prefix, "share/metainfo", f"{APP_ID}.metainfo.xml")
    if not os.path.isfile(path):
        return
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        c.check("the metainfo is well-formed XML", False, str(e))
        return
    launchable = root.findtext("launchable", "")
    c.check("the metainfo launches the installed desktop entry",
            os.path.isfile(os.path.join(prefix, "share/applications", launchable)),
            f"launchable {launchable!r}")
    binaries = sorted(b.text for b in root.iter("binary"))
    # kin-search is a package of its own; the component names only what it ships.
    c.check("the metainfo provides kin alone", binaries == ["kin"], str(binaries))

    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    translations = [(t.get("type"), t.text) for t in root.findall("translation")]
    c.check("the metainfo names the window's Qt translations", translations == [("qt", "kin")],
            str(translations))
    for language in LANGUAGES:
        summaries = [e for e in root.findall("summary") if e.get(lang) == language]
        paragraphs = [e for e in root.findall("description/p") if e.get(lang) == language]
        english = [e for e in root.findall("description/p") if e.get(lang) is None]
        c.check(f"the metainfo's summary and description speak {language}",
                len(summaries) == 1 and len(paragraphs) == len(english),
                f"{len(summaries)} summaries, {len(paragraphs)} of {len(english)} paragraphs")

    releases = [r.get("version") for r in root.iter("release")]
    c.check("the newest release in the metainfo is this version",
            releases[:1] == [version], f"releases {releases}, version {version}")
    for name in ("keyboard", "pointing"):
        c.check(f"the metainfo says {name} control is supported",
                name in [e.text for e in root.findall("supports/control")])
    c.check("the metainfo requires a smallest display",
            root.find("requires/display_length") is not None)
    images = root.findall("screenshots/screenshot/image")
    c.check("the metainfo has a screenshot", bool(images))
    picture = os.path.join(source, "docs/screenshot.png")
    for image in images:
        c.check("each screenshot is an https address", (image.text or "").startswith("https://"),
                image.text)
        size = (int(image.get("width", 0)), int(image.get("height", 0)))
        c.check("each screenshot's size is that of the README's picture", png_size(picture) == size,
                f"metainfo {size}, {picture} {png_size(picture)}")

    tool = shutil.which("appstreamcli")
    if not tool:
        Checks.skip("appstreamcli validate", "the tool is not installed")
        return
    r = run([tool, "validate", "--no-net", path])
    # Errors, warnings and infos print a line each; pedantic notes only count.
    notes = [line for line in r.stdout.splitlines() if re.match(r"[EWI]: ", line)]
    c.check("appstreamcli validate --no-net reports nothing", r.returncode == 0 and not notes,
            (r.stdout + r.stderr).strip())
    r = run([tool, "validate-tree", "--no-net", prefix])
    c.check("appstreamcli validate-tree --no-net", r.returncode == 0, (r.stdout + r.stderr).strip())


def check_changelog(c, source, version):
    with open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8") as f:
        entries = re.findall(r"^## \[([^\]]+)\]", f.read(), re.MULTILINE)
    c.check("the newest entry of CHANGELOG.md is this version", entries[:1] == [version],
            f"entries {entries}, version {version}")


def render_man_page(path):
    """Returns (rendered text, warnings) or None when no formatter is present."""
    env = dict(os.environ, MANWIDTH="80")
    if shutil.which("man"):
        r = run(["man", "--warnings", "-l", path], env=env)
        return r.returncode, r.stdout, r.stderr.strip()
    if shutil.which("groff"):
        r = run(["groff", "-man", "-Tutf8", "-ww", path], env=env)
        return r.returncode, r.stdout, r.stderr.strip()
    return None


def check_man_page(c, prefix, page, sections):
    path = os.path.join(prefix, "share/man/man1", page)
    if not os.path.isfile(path):
        return
    found = roff_sections(path)
    absent = [s for s in sections if s not in found]
    c.check(f"{page} has its sections", not absent, "absent: " + ", ".join(absent))
    rendered = render_man_page(path)
    if rendered is None:
        Checks.skip(f"{page} renders", "neither man nor groff is installed")
        return
    rc, text, warnings = rendered
    c.check(f"{page} renders without warnings", rc == 0 and not warnings and text.strip(),
            warnings or f"exit status {rc}")


def check_options_documented(c, prefix, kin_search):
    page = os.path.join(prefix, "share/man/man1/kin-search.1")
    if not os.path.isfile(page):
        return
    if not os.access(kin_search, os.X_OK):
        Checks.skip("kin-search --help against its manual page", f"{kin_search} is not built")
        return
    r = subprocess.run([kin_search, "--help"], capture_output=True, text=True, timeout=60,
                       stdin=subprocess.DEVNULL)
    helped = set(re.findall(r"--([a-z0-9][a-z0-9-]*)", r.stdout + r.stderr))
    documented = roff_long_options(roff_sections(page).get("OPTIONS", []))
    undocumented = sorted(helped - documented)
    unknown = sorted(documented - helped)
    c.check("kin-search --help and the manual page list the same options",
            r.returncode == 0 and helped and not undocumented and not unknown,
            f"exit status {r.returncode}; not in the manual: {undocumented}; not in --help: {unknown}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--kin-search", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    c = Checks()
    with tempfile.TemporaryDirectory(prefix="kin-install-") as prefix:
        r = run([args.cmake, "--install", args.build, "--prefix", prefix, "--component", "desktop"])
        if c.check("cmake --install of the desktop component", r.returncode == 0,
                   (r.stdout + r.stderr).strip()):
            check_files(c, prefix)
            check_desktop_entry(c, prefix)
            check_metainfo(c, prefix, args.source, args.version)
            check_man_page(c, prefix, "kin-search.1", KIN_SEARCH_SECTIONS)
            check_man_page(c, prefix, "kin.1", KIN_SECTIONS)
            check_options_documented(c, prefix, args.kin_search)
    check_changelog(c, args.source, args.version)
    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
