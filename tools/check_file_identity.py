#!/usr/bin/env python3
"""Caches key files on their identity (frameworks/engine/core/FileIdentity.h):
keyed on the path as written, "s.plist", "./s.plist" and "dir/../s.plist"
were three files, each read, decoded and kept again.

The caches are found in the code: every class of frameworks/engine whose
name ends in "Cache" or "Manager", or that has a container member keyed by
std::string whose name speaks of files. In the sources beside its header,
a look-up, insertion or removal on such a member (find, at, count, erase,
insert, emplace, try_emplace, operator[]) whose key names a path (a name
ending in "path", "file", "filename" or "plist") must key on fileIdentity(...) or on
a name set from it in the same function. Exits 1 when anything is reported.

    check_file_identity.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, matching  # noqa: E402

ENGINE = "frameworks/engine"

CLASS = re.compile(r'\b(?:class|struct)\s+(\w+)\b[^;{()]*\{')
CONTAINER = re.compile(r'(?:std::)?(?:unordered_map|map|unordered_set|set|Map)\s*<\s*(?:const\s+)?std::string\b[^;]*?>\s+(\w+)\s*(?:[;={])')
FILE_NAMED = re.compile(r'(?i)file|path|loaded')
PATH_KEY = re.compile(r'^(?:[\w.>-]*(?:Path|File|FileName|Filename|Plist)|(?:[\w.>-]*(?:->|\.))?(?:path|file|fileName|filename|plist))$')
USE = r'\b{member}\s*(?:(?:\.|->)\s*(find|at|count|erase|insert|emplace|try_emplace)\s*\(|\[)'

# (path, member, key) -> why that path key is not an identity there.
ALLOWED = {
    ("frameworks/engine/renderer/TextureCache.cpp", "_textures", "request->filename"):
        "an asynchronous request's filename is the identity addImageAsync took",
    ("frameworks/engine/scenebuilder/SBReader.cpp", "_loadedSpriteSheets", "sheetPath"):
        "the builder reader's sheets and open documents: moved with its sub-document work",
    ("frameworks/engine/scenebuilder/SBReader.cpp", "_openDocuments", "path"):
        "the builder reader's sheets and open documents: moved with its sub-document work",
    ("frameworks/engine/armature/ArmatureDataManager.cpp", "_fileRecords", "path"):
        "armature files are known by the name the game registered them with; the reader helper's loaded-file set "
        "and the data owners compare that name (not yet moved to identities)",
}


def caches(code):
    """(class, [string-keyed members]) of each cache class in a header's code."""
    found = []
    for match in CLASS.finditer(code):
        start = match.end() - 1
        body = code[start:matching(code, start, "{", "}")]
        members = CONTAINER.findall(body)
        name = match.group(1)
        if not members:
            continue
        if name.endswith(("Cache", "Manager")) or any(FILE_NAMED.search(m) for m in members):
            found.append((name, members))
    return found


FUNCTION_START = re.compile(r'\n(?=[A-Za-z_~][^\n;]*\()')


def function_of(code, position):
    """The text of the function holding `position`: from the line that
    starts its definition (at the line's start, as the engine writes them)
    to the next such line."""
    starts = [m.start() for m in FUNCTION_START.finditer(code)]
    begin = max([s for s in starts if s <= position], default=0)
    end = min([s for s in starts if s > position], default=len(code))
    return code[begin:end]


def key_of(code, open_paren):
    """The first argument of the call opening at `open_paren` (or the index
    of a [ ])."""
    closing = "]" if code[open_paren] == "[" else ")"
    end = matching(code, open_paren, code[open_paren], closing) - 1
    text = code[open_paren + 1:end]
    depth = 0
    for index, char in enumerate(text):
        if char in "([{<":
            depth += 1
        elif char in ")]}>":
            depth -= 1
        elif char == "," and depth == 0:
            return text[:index].strip()
    return text.strip()


def is_identity(key, body):
    if re.match(r'^(ge::)?fileIdentity\s*\(', key):
        return True
    return re.search(r'\b' + re.escape(key) + r'\s*=\s*(ge::)?fileIdentity\s*\(', body) is not None


def problems_in(path, code, members, used=None):
    found = []
    for member in members:
        for match in re.finditer(USE.format(member=re.escape(member)), code):
            open_paren = match.end() - 1
            key = key_of(code, open_paren)
            if not PATH_KEY.match(key) or is_identity(key, function_of(code, match.start())):
                continue
            if (path, member, key) in ALLOWED:
                if used is not None:
                    used.add((path, member, key))
                continue
            found.append(f"{path}:{line_of(code, match.start())}: {member} keyed on '{key}', a path as written: "
                         "key on fileIdentity (core/FileIdentity.h)")
    return found


def check(root):
    problems, used = [], set()
    engine = os.path.join(root, ENGINE)
    for directory, subfolders, names in os.walk(engine):
        subfolders.sort()
        for name in sorted(names):
            if not name.endswith(".h"):
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as handle:
                header = blank_comments_and_strings(handle.read())
            members = [m for _, found in caches(header) for m in found]
            if not members:
                continue
            for source in sorted(names):
                if not source.endswith(".cpp"):
                    continue
                full = os.path.join(directory, source)
                with open(full, encoding="utf-8", errors="replace") as handle:
                    code = blank_comments_and_strings(handle.read())
                rel = os.path.relpath(full, root)
                problems += problems_in(rel, code, members, used)
    for key in sorted(set(ALLOWED) - used):
        problems.append(f"{key[0]}: allowance for {key[1]} keyed on '{key[2]}' matches nothing any more: "
                        "narrow the list")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    print(f"file identities: {len(problems)} cache key(s) on a path as written")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
