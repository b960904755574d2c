#!/usr/bin/env python3
"""Every translation is whole: each entry of each .ts file is finished and not
empty, keeps its source's placeholders (%1 to %9, %L1, %n), its mnemonic, its
ending and its surrounding white space, has the language's number of plural
forms, and follows the language's typography.

    check_ts.py FILE.ts...

Each file is named kin_LANG.ts and says its language."""

import os
import re
import sys
import xml.etree.ElementTree as ET

# Plural forms as Qt's rules give them (and cli/Translate.cpp's rule numbers).
PLURAL_FORMS = {"de": 2, "fr": 2}
PLACEHOLDER = re.compile(r"%L?(?:[1-9]|n)")
# A mnemonic is an "&" before anything but another "&".
MNEMONIC = re.compile(r"&(?!&)")


def mnemonics(text):
    return len(MNEMONIC.findall(text.replace("&&", "")))


def typography(language, text):
    """What a translation of `language` must not hold; empty when it is fine."""
    problems = []
    if '"' in text:
        problems.append("straight double quotes (use „…“ or « … »)")
    if language == "de" and re.search(r"'[^'\s][^']*'", text):
        problems.append("straight single quotes (use „…“)")
    if language == "fr":
        if re.search(r"\w'\w", text):
            problems.append("a straight apostrophe (use ’)")
        if re.search(r" [:;!?»]|« ", text):
            problems.append("a plain space at : ; ! ? « » (use a no-break space)")
    return problems


def check_file(path):
    failures = []
    name = os.path.basename(path)
    match = re.fullmatch(r"kin_([a-z]{2,3}(?:_[A-Z]{2})?)\.ts", name)
    if not match:
        return [f"{name}: not named kin_LANG.ts"]
    root = ET.parse(path).getroot()
    language = root.get("language", "")
    if language != match.group(1):
        failures.append(f"{name}: says language {language!r}, its name {match.group(1)!r}")
    forms_wanted = PLURAL_FORMS.get(language.split("_")[0])
    if forms_wanted is None:
        failures.append(f"{name}: no number of plural forms is known for {language!r}")
    count = 0
    for context in root.iter("context"):
        context_name = context.findtext("name")
        for message in context.iter("message"):
            count += 1
            source = message.findtext("source") or ""
            where = f"{name}: {context_name}: {source[:60]!r}"
            translation = message.find("translation")
            if translation is None:
                failures.append(f"{where}: no translation")
                continue
            kind = translation.get("type")
            if kind:
                failures.append(f"{where}: translation is {kind}")
            if message.get("numerus") == "yes":
                forms = [form.text or "" for form in translation.iter("numerusform")]
                if forms_wanted is not None and len(forms) != forms_wanted:
                    failures.append(f"{where}: {len(forms)} plural forms, {language} has "
                                    f"{forms_wanted}")
            else:
                forms = [translation.text or ""]
            wanted = sorted(PLACEHOLDER.findall(source))
            for form in forms:
                if not form.strip():
                    failures.append(f"{where}: empty translation")
                    continue
                found = sorted(PLACEHOLDER.findall(form))
                if found != wanted:
                    failures.append(f"{where}: placeholders {found}, the source has {wanted}")
                if mnemonics(form) != mnemonics(source):
                    failures.append(f"{where}: {mnemonics(form)} mnemonics, the source has "
                                    f"{mnemonics(source)}")
                lead = len(source) - len(source.lstrip())
                trail = len(source) - len(source.rstrip())
                if (form[:lead], form[len(form) - trail:] if trail else "") != \
                        (source[:lead], source[len(source) - trail:] if trail else ""):
                    failures.append(f"{where}: white space around it differs from the source's")
                if source.endswith("...") and not form.endswith("…"):
                    failures.append(f"{where}: the source ends in an ellipsis, this does not "
                                    f"end in …")
                for problem in typography(language, form):
                    failures.append(f"{where}: {problem}: {form[:60]!r}")
    if count == 0:
        failures.append(f"{name}: holds no entries")
    return failures


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    failures = []
    for path in sys.argv[1:]:
        failures += check_file(path)
    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(sys.argv) - 1} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
