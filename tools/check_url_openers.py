#!/usr/bin/env python3
"""Every road to the system's opener goes through the URL-opening policy.

The system's opener is what hands an address to another program: a process
started by the engine, the SDKs or the platform layer (posix_spawn, exec,
fork, system, popen), and the phone stand-in's record of opened addresses
(`_openedURLs`). Each such call must sit in a function that asks
`URLOpenPolicy::allows(` before it. Comments and string literals do not
count as the call. Prints each offence and exits 1 when there is one.

Usage: check_url_openers.py SOURCE_ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")
SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".mm", ".c")

# What starts another program, and what records an opened address.
SPAWN = re.compile(
    r"\b(?:posix_spawnp?|fork|vfork|execv|execvp|execvpe|execve|execl|execlp|execle|popen|system)\s*\(")
RECORD = re.compile(r"\b_openedURLs\s*(?:\.\s*(?:push_back|emplace_back|insert|assign)\b|=[^=])")
POLICY = re.compile(r"\bURLOpenPolicy\s*::\s*allows\s*\(")


def names_something_else(prefix):
    """Whether a SPAWN match is a member (font.system(), Font::system()) or
    a declaration (Elimination system(n)) rather than the C library's call."""
    before = prefix.rstrip()
    if before.endswith(".") or before.endswith("->"):
        return True
    qualified = re.search(r"(\w+)::\s*$", before)
    if qualified:
        return qualified.group(1) != "std"
    word = re.search(r"(\w+)$", before)
    return bool(word) and word.group(1) not in ("return", "else", "do", "case")


def function_bodies(code):
    """(start, end) of each outermost brace block that follows a ')' (a
    function's body: namespace and class blocks follow a name)."""
    bodies = []
    stack = []  # (position, is_body)
    depth_in_body = 0
    for i, c in enumerate(code):
        if c == "{":
            before = code[:i].rstrip()
            # Qualifiers between the parameter list and the body.
            while True:
                stripped = re.sub(r"(?:\bconst|\boverride|\bfinal|\bnoexcept(?:\([^()]*\))?|->\s*[\w:<>,\s*&]+|\bmutable)\s*$", "", before).rstrip()
                if stripped == before:
                    break
                before = stripped
            is_body = before.endswith(")") and depth_in_body == 0
            stack.append((i, is_body))
            if is_body or depth_in_body:
                depth_in_body += 1
        elif c == "}" and stack:
            start, is_body = stack.pop()
            if depth_in_body:
                depth_in_body -= 1
                if is_body:
                    bodies.append((start, i))
    return bodies


def offences_in(path, text):
    code = blank_comments_and_strings(text)
    found = []
    bodies = None
    matches = [m for m in SPAWN.finditer(code) if not names_something_else(code[:m.start()])]
    matches += list(RECORD.finditer(code))
    for match in sorted(matches, key=lambda m: m.start()):
        if bodies is None:
            bodies = function_bodies(code)
        enclosing = [b for b in bodies if b[0] < match.start() < b[1]]
        line = code.count("\n", 0, match.start()) + 1
        if not enclosing:
            found.append("%s:%d: %s outside any function" % (path, line, match.group(0).strip()))
            continue
        start = enclosing[0][0]
        if not POLICY.search(code, start, match.start()):
            found.append("%s:%d: %s without URLOpenPolicy::allows before it in the function"
                         % (path, line, match.group(0).strip()))
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    root = argv[1]
    offences = []
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as handle:
                    text = handle.read()
                if not SPAWN.search(text) and not RECORD.search(text):
                    continue
                offences += offences_in(os.path.relpath(path, root), text)
    for offence in offences:
        print(offence)
    if offences:
        print("check_url_openers: %d call(s) reach the system's opener around the URL-opening policy" % len(offences))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
