#!/usr/bin/env python3
"""Checks that every JSON text is read through the one bounded parser.

The engine reads JSON only through core/JsonReader (ge::json::parseDocument,
ge::json::parseEvents), which bounds nesting and size and reads
iteratively. This check refuses any other way into rapidjson's reader in the
engine, the SDKs and the platform stand-ins: a rapidjson Reader or
GenericReader, a document's Parse, ParseInsitu, ParseStream or Populate.
A `Parse` call is let through only on a tinyxml2 document: its receiver's
nearest declaration above the call names XMLDocument. Exits 1 when anything
is reported.

    tools/check_json_parsers.py [project root]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings  # noqa: E402

SCANNED = ("frameworks", "sdk", "platform")
SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")
THE_PARSER = ("frameworks/engine/core/JsonReader.h", "frameworks/engine/core/JsonReader.cpp")

ALWAYS_REFUSED = re.compile(r'\b(GenericReader|rapidjson::Reader|ParseInsitu|ParseStream|Populate)\b')
PARSE_CALL = re.compile(r'(?:(\w+)\s*(?:\.|->)\s*)?\bParse\s*(?:<[^;()]*>)?\s*\(')


def receiver_is_xml(lines, number, name):
    """Whether the nearest declaration of `name` above line `number` is a tinyxml2 document."""
    declaration = re.compile(r'Document\b[^;(){}=]*?[\s*&]' + re.escape(name) + r'\b|\b' + re.escape(name) +
                             r'\s*=\s*std::make_\w+<[\w:]*Document>')
    for index in range(number - 1, -1, -1):
        text = lines[index]
        if declaration.search(text):
            return "XMLDocument" in text
    return False


def check_file(path, shown):
    problems = []
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Comments and literals set aside: a call after a comment on its line,
    # or on a line that starts with "*", still counts.
    raw_lines = text.split("\n")
    lines = blank_comments_and_strings(text).split("\n")
    for number, (raw, line) in enumerate(zip(raw_lines, lines)):
        if ALWAYS_REFUSED.search(line):
            problems.append(f"{shown}:{number + 1}: reads JSON around the bounded parser: {raw.strip()}")
            continue
        for match in PARSE_CALL.finditer(line):
            receiver = match.group(1)
            if receiver and receiver_is_xml(lines, number + 1, receiver):
                continue
            problems.append(f"{shown}:{number + 1}: a Parse call that is not on a tinyxml2 document "
                            f"(JSON is read with ge::json::parseDocument): {raw.strip()}")
    return problems


def main():
    project = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for top in SCANNED:
        for folder, _, files in os.walk(os.path.join(project, top)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                shown = os.path.relpath(path, project)
                if shown in THE_PARSER:
                    continue
                problems += check_file(path, shown)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} way(s) around core/JsonReader")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
