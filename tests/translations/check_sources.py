#!/usr/bin/env python3
"""The .ts files are those of the sources, and every text the user reads is
translatable.

    check_sources.py --lupdate LUPDATE --arguments FILE --source DIR
                     --folders FOLDER... --ts FILE.ts...

1. lupdate reads the sources into copies of the .ts files, with the arguments
   the build gives it (FILE: one a line): a text it adds, drops or changes
   means the .ts files are out of date (`cmake --build build --target
   update_translations`).
2. Every string literal of the folders that holds words is an argument of a
   translation call (tr, translate, QT_TR_NOOP, QT_TRANSLATE_NOOP,
   KIN_TRANSLATE_NOOP, kin-search's Translate and TranslateCount), a name, a
   path, an identifier or a key, or one of the few reviewed exceptions below;
   and every text of a translation call is in the .ts files, so a call that
   lupdate cannot read is found too."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Each call and which of its arguments is the text (the others are its context
# and its disambiguation).
TRANSLATION_CALLS = {"tr": 0, "QT_TR_NOOP": 0, "QT_TR_N_NOOP": 0, "translate": 1,
                     "QT_TRANSLATE_NOOP": 1, "QT_TRANSLATE_N_NOOP": 1, "KIN_TRANSLATE_NOOP": 1,
                     "Translate": 1, "TranslateCount": 1}

# Literals with words that are no text to translate, each with its reason.
EXCEPTIONS = {
    "Kin": "the program's name: the title of its message boxes",
    "Kinfinder": "the main window's title, a name",
    "Velmora Lab": "the organisation's name, for the settings key",
    "kin (Kin) ": "the version line, as GNU programs write it in every language",
    "kin-search (Kin) ": "the version line, as GNU programs write it in every language",
    "kin: %s\n": "the program's name before its message",
    "kin: %s\n%s\n": "the program's name before its message",
    "kin-search: ": "the program's name before its message",
    "kin-search: %s\n": "the program's name before its message",
    "kin-search catalog 1\n": "the first line of a catalog file",
    "CSV (*.csv)": "a file filter: the format's name and its pattern",
    "JSON Lines (*.jsonl)": "a file filter: the format's name and its pattern",
    "Source": "a volume label of the screenshot facility (StartupSearch)",
    "Target": "a volume label of the screenshot facility (StartupSearch)",
    "Ag": "a text measured for its height, never shown",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz":
        "measured for the average character width, never shown",
    "Expand": "an accessible action's name, the same in every language (its localized "
              "name is translated)",
    "Collapse": "an accessible action's name, the same in every language (its localized "
                "name is translated)",
    "Unknown error": "Qt's own text, compared with what a device reports",
}

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def unescape(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            if n == "x":
                digits = re.match(r"[0-9a-fA-F]+", body[i + 2:]).group(0)
                out.append(chr(int(digits, 16)))
                i += 2 + len(digits)
                continue
            if n == "u":
                out.append(chr(int(body[i + 2:i + 6], 16)))
                i += 6
                continue
            out.append(ESCAPES.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def tokens(text):
    """(kind, value, line) for identifiers, string literals and ( ) [ ] { } , ;
    comments, characters and preprocessor lines dropped."""
    i = 0
    line = 1
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
            continue
        if c in " \t\r":
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line; its continuation lines too.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            line += text.count("\n", i, end)
            i = end + 2
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(]*)\(', text[i:])
        if m:
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            body = text[i + m.end():end]
            yield ("string", body, line)
            line += body.count("\n")
            i = end + len(close)
            continue
        m = re.match(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"', text[i:])
        if m:
            yield ("string", unescape(m.group(1)), line)
            i += m.end()
            continue
        m = re.match(r"'(?:[^'\\\n]|\\.)*'", text[i:])
        if m:
            i += m.end()
            continue
        m = re.match(r"[A-Za-z_][A-Za-z0-9_]*", text[i:])
        if m:
            yield ("name", m.group(0), line)
            i += m.end()
            continue
        if c in "()[]{},;":
            yield ("punct", c, line)
        i += 1


def literals(text):
    """(text, innermost call, its argument's number, line) for each run of
    adjacent string literals."""
    calls = []  # [name or bracket, argument number]
    previous = None
    run = None
    for kind, value, line in tokens(text):
        if kind == "string":
            if run is None:
                call, argument = calls[-1] if calls else (None, 0)
                run = [value, call, argument, line]
            else:
                run[0] += value
            continue
        if run is not None:
            yield tuple(run)
            run = None
        if kind == "punct" and value in "([{":
            calls.append([previous if value == "(" and previous else value, 0])
        elif kind == "punct" and value in ")]}":
            if calls:
                calls.pop()
        elif kind == "punct" and value == "," and calls:
            calls[-1][1] += 1
        previous = value if kind == "name" else None
    if run is not None:
        yield tuple(run)


KEY = r"(?:(?:Ctrl|Shift|Alt|Meta)\+)*(?:F[0-9]{1,2}|[A-Z0-9]|Esc|Return|Enter|Tab|Space|Left|Right|Up|Down)"
KEY_SEQUENCES = re.compile(rf"{KEY}(?:; {KEY})*")
STYLE_SHEET = re.compile(r"(?:[\w\s,#.-]+\{[^{}]*:[^{}]*\})+")


def is_words(text):
    """Whether a literal reads as text for the user rather than as a name, a
    path, an identifier, a key or a style sheet."""
    core = text.strip()
    if not re.search(r"[^\W\d_]", core):
        return False
    if KEY_SEQUENCES.fullmatch(core) or STYLE_SHEET.fullmatch(core):
        return False
    if re.search(r"\s", core):
        return True
    # One token: lower-case words, paths, names of files, types and options;
    # identifiers in CamelCase or in capitals.
    if not re.search(r"[A-Z]", core):
        return False
    if re.fullmatch(r"[A-Z0-9_]+", core) or re.search(r"[a-z][A-Z]|\w[./:_]\w", core):
        return False
    return True


def ts_sources(paths):
    sources = set()
    for path in paths:
        for message in ET.parse(path).getroot().iter("message"):
            sources.add(message.findtext("source") or "")
    return sources


def check_scan(root, folders, ts_files):
    failures = []
    known = ts_sources(ts_files)
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for value, call, argument, line in literals(text):
                    where = f"{relative}:{line}: {value[:70]!r}"
                    if call in TRANSLATION_CALLS:
                        if argument != TRANSLATION_CALLS[call]:
                            continue
                        if value not in known:
                            failures.append(f"{where}: translatable, but not in the .ts files "
                                            "(lupdate cannot read this call)")
                        continue
                    if is_words(value) and value not in EXCEPTIONS:
                        failures.append(f"{where}: a text the user may read, not translatable")
    return failures


def messages(path):
    entries = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            forms = [f.text or "" for f in translation.iter("numerusform")] \
                if message.get("numerus") == "yes" else [translation.text or ""]
            key = (name, message.findtext("source") or "", message.findtext("comment") or "")
            entries[key] = (message.get("numerus") == "yes", translation.get("type"), forms)
    return entries


def check_stale(lupdate, arguments_file, ts_files):
    with open(arguments_file, encoding="utf-8") as f:
        arguments = [line for line in f.read().split("\n") if line]
    failures = []
    with tempfile.TemporaryDirectory(prefix="kin-lupdate-") as work:
        copies = []
        for path in ts_files:
            copy = os.path.join(work, os.path.basename(path))
            shutil.copyfile(path, copy)
            copies.append(copy)
        r = subprocess.run([lupdate, *arguments, "-ts", *copies], capture_output=True, text=True,
                           timeout=300)
        if r.returncode != 0:
            return [f"lupdate failed ({r.returncode}): {r.stderr.strip()}"]
        for warning in r.stderr.splitlines():
            if re.match(r".+:\d+: ", warning):
                failures.append(f"lupdate: {warning}")
        for path, copy in zip(ts_files, copies):
            name = os.path.basename(path)
            before, after = messages(path), messages(copy)
            for key in sorted(after.keys() - before.keys()):
                failures.append(f"{name}: {key[0]}: {key[1][:70]!r} is in the sources, not in the "
                                "file")
            for key in sorted(before.keys() - after.keys()):
                failures.append(f"{name}: {key[0]}: {key[1][:70]!r} is no longer in the sources")
            for key in sorted(before.keys() & after.keys()):
                if before[key] != after[key]:
                    failures.append(f"{name}: {key[0]}: {key[1][:70]!r} differs once read again")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--arguments", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--folders", nargs="+", required=True)
    parser.add_argument("--ts", nargs="+", required=True)
    args = parser.parse_args()
    failures = check_stale(args.lupdate, args.arguments, args.ts)
    if failures:
        failures.append("the .ts files are out of date: cmake --build BUILD --target "
                        "update_translations")
    failures += check_scan(args.source, args.folders, args.ts)
    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
