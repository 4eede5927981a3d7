#!/usr/bin/env python3
"""Files are written whole or not at all: through the engine's one atomic
writer (frameworks/engine/core/AtomicFile.h, `AtomicFileWriter`).

Refuses, in the engine, the platform stand-ins and the SDKs, every other way
to write or replace a file: fopen, freopen and fdopen in a writing mode (or a
mode that is not a literal), output file streams, open, openat and creat with
a writing flag, creat, mkstemp, rename, link and copy_file (a name is
given a file only by the writer's commit, which never replaces one when
asked for a free name). The few places that
stream data into a temporary of their own and then move it into place (with
the reason each may) are listed in ALLOWED; anything else fails. Comments
and literals do not count as calls. Exits 1 when anything is reported.

    check_file_writers.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")

FOPEN = re.compile(r"\b(fopen|freopen|fdopen|fopen64)\s*\(")
OPEN = re.compile(r"\b(open|openat|open64)\s*\(")
ALWAYS = re.compile(r"\b(creat|mkstemp|mkostemp|mkstemps|rename|renameat|renameat2|link|linkat|create_hard_link|copy_file)\s*\(")
# Qualifiers that still name the C or the standard library.
LIBRARY_SCOPES = ("std", "filesystem", "fs")
STREAM = re.compile(r"\b((?:std\s*::\s*)?(?:basic_)?o?fstream)\b")
PREPROCESSOR_LINE = re.compile(r"^\s*#.*$", re.M)
WRITE_FLAGS = re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")

# file -> kinds it may use, and why.
ALLOWED = {
    "frameworks/engine/core/AtomicFile.cpp": ({"open", "rename", "link", "fdopen"},
                                             "the atomic writer itself"),
    "frameworks/engine/core/FileUtils.cpp": ({"rename"}, "FileUtils::renameFile, the scripts' move of a whole file"),
    "frameworks/engine/network/Downloader.cpp": ({"fopen", "rename"}, "streams a batch's download into its "
                                                 "resumable partial, renamed into place only when whole"),
    "frameworks/engine/network/ZipExtractor.cpp": ({"open", "rename"}, "extracts into a staging folder and moves "
                                                   "every entry in, undoing the moves on failure"),
    "frameworks/engine/network/AssetsManagerEx.cpp": ({"rename"}, "gives a staged file that arrived whole "
                                                      "its name"),
    "frameworks/engine/network/UpdateJournal.cpp": ({"rename"}, "moves a checked update's staged files into "
                                                    "place under the update journal"),
    "frameworks/engine/network/StorageFolder.cpp": ({"open"}, "creates the empty lock file beside a storage "
                                                    "folder, only to lock it; nothing is written"),
    "frameworks/engine/physics/PhysicsSeamInstall.cpp": ({"open"}, "opens /dev/null to quiet the physics "
                                                         "library's prints"),
}


def is_library_call(code, match):
    """Whether the name is the C or standard library's, not a member of
    ours (file.open(), writer->rename(), FileUtils::rename())."""
    before = code[:match.start(1)].rstrip()
    if before.endswith(".") or before.endswith("->"):
        return False
    scope = re.search(r"(\w*)\s*::\s*$", before)
    return not scope or scope.group(1) in ("",) + LIBRARY_SCOPES


def call_arguments(text, open_paren):
    """The text between a call's parentheses (nested ones included)."""
    depth, i = 0, open_paren
    while i < len(text):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[open_paren + 1:i]
        i += 1
    return text[open_paren + 1:]


def writes_with_mode(original, code, match):
    """Whether an fopen-like call writes: its mode (the last argument) is a
    literal, or a choice between literals, one of which holds w, a or +; a
    mode made any other way counts as writing (nothing here can tell)."""
    open_paren = code.index("(", match.start(1))
    arguments = call_arguments(code, open_paren)
    literal_args = original[open_paren + 1:open_paren + 1 + len(arguments)]
    last_comma = arguments.rfind(",")
    mode = literal_args[last_comma + 1:].strip() if last_comma >= 0 else ""
    literals = re.findall(r'"([^"\\]*)"', mode)
    rest = re.sub(r'"[^"\\]*"', "", mode)
    if not literals or not re.fullmatch(r"[\w\s?:()!=<>&|.]*", rest):
        return True
    return any(c in literal for literal in literals for c in "wa+")


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    # Directives (#include <fstream>) name no call.
    code = PREPROCESSOR_LINE.sub(lambda m: " " * len(m.group(0)), code)
    allowed_kinds = ALLOWED.get(path, (set(), ""))[0]
    found = []

    def report(match, kind, what):
        if kind != "stream" and not is_library_call(code, match):
            return
        if used is not None:
            used.add((path, kind))
        if kind not in allowed_kinds:
            found.append(f"{path}:{line_of(code, match.start(1))}: {what}: write through AtomicFileWriter")

    for match in FOPEN.finditer(code):
        if writes_with_mode(text, code, match):
            report(match, "fopen" if match.group(1) != "fdopen" else "fdopen",
                   f"{match.group(1)} in a writing mode")
    for match in OPEN.finditer(code):
        open_paren = code.index("(", match.start(1))
        if WRITE_FLAGS.search(call_arguments(code, open_paren)):
            report(match, "open", f"{match.group(1)} with a writing flag")
    for match in ALWAYS.finditer(code):
        kind = match.group(1)
        kind = {"renameat": "rename", "renameat2": "rename", "mkostemp": "mkstemp", "mkstemps": "mkstemp",
                 "linkat": "link", "create_hard_link": "link"}.get(kind, kind)
        if kind == "link" and not call_arguments(code, code.index("(", match.start(1))).strip():
            continue  # a member of ours declared or called without arguments (a program's link())
        report(match, kind, match.group(1))
    for match in STREAM.finditer(code):
        if "ofstream" in match.group(1) or re.search(r"\bfstream\b", match.group(1)):
            report(match, "stream", f"{match.group(1)} (an output file stream)")
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "file writers: {} way(s) round the atomic writer")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
