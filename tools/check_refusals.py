#!/usr/bin/env python3
"""A content reader that finds a file damaged says so through the load's
scope (core/LoadBudget.h): `LoadBudget::refuse(...)` for the reason, or the
entry point's `Scope::failed(...)`, which stays quiet when a line already
said why. The scope names the file, and the document that names it, in the
one line a refusal prints. A reader that logs damage itself gives a line
with no file, or a second line beside the scope's.

In the readers' folders, a `log(...)` call whose text says a file is
damaged (does not parse, damaged, truncated, cannot be read, invalid,
shorter than its header, runs past the end, does not inflate, a string
reference past the cache, no corresponding node loader...) is refused,
outside the few files listed with their reasons. The readers' own words
for what they refuse ("refused", "out of range") count in the files that
read content: those that take part in loads (they include
core/LoadBudget.h) and the readers and loaders by their file names
(BundleReader.cpp, SBReader.cpp); elsewhere those words answer a caller's
arguments. Comments do not count. Exits 1 when anything is reported; `--self-test` judges only the
check's own tables.

    check_refusals.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_self_tested_check, source_files  # noqa: E402

FOLDERS = (
    "frameworks/engine/3d",
    "frameworks/engine/actions",
    "frameworks/engine/armature",
    "frameworks/engine/core",
    "frameworks/engine/editor-support",
    "frameworks/engine/effects",
    "frameworks/engine/renderer",
    "frameworks/engine/scene",
    "frameworks/engine/scenebuilder",
    "frameworks/engine/studio",
    "frameworks/engine/studio-base",
    "frameworks/engine/studio-nodes",
    "frameworks/engine/studio-scenes",
    "frameworks/engine/text",
    "frameworks/engine/tilemaps",
)

# Files whose damage lines are about no content file a load reads.
ALLOWED = {
    "frameworks/engine/core/UserDefault.cpp": "the settings store: a damaged store loads empty, named by its own path",
    "frameworks/engine/core/FileUtils.cpp": "the file reader's own line, which names the file and its document",
    "frameworks/engine/core/LoadBudget.cpp": "the refusal door itself: the lines it says name the file or the load",
    "frameworks/engine/renderer/ImageSave.cpp": "saving a picture: the file written is named",
    "frameworks/engine/renderer/GLProgram.cpp": "the engine's own shaders, no content file",
}

# A log call (ge::log or log) and its first literal.
LOG_CALL = re.compile(r'(?<![\w:.>])(?:ge::)?log\s*\(\s*"((?:[^"\\\n]|\\.)*)"')
DAMAGE = re.compile(
    r"does not parse|damaged|truncated|cannot be read|could not be read|not a valid|[Ii]nvalid \w* ?file|"
    r"[Uu]nable to read|corrupt|data error|does not inflate|not base64|shorter than|runs past the end|cut short|"
    r"decode data|inflate data|past the cache|no corresponding node loader",
)
# What a reader says of content it will not take: damage in a file that
# reads content, a caller's argument elsewhere.
READER_DAMAGE = re.compile(r"refused|refuses|out of range")
READS_CONTENT = re.compile(r'#\s*include\s*"core/LoadBudget\.h"')
READER_FILE_NAME = re.compile(r"(Reader|Loader|Parser)\w*\.cpp$")


def problems_in(path, text):
    if path in ALLOWED:
        return []
    code = blank_comments_and_strings(text, keep_strings=True)
    reads = bool(READS_CONTENT.search(code) or READER_FILE_NAME.search(os.path.basename(path)))
    found = []
    for match in LOG_CALL.finditer(code):
        damage = DAMAGE.search(match.group(1)) or (reads and READER_DAMAGE.search(match.group(1)))
        if damage:
            found.append(f"{path}:{line_of(code, match.start())}: a log line says a file is {damage.group(0)!r}: "
                         "refuse through the load's scope (LoadBudget::refuse or Scope::failed), which names it")
    return found


REFUSED = [
    'log("ge: TiledMap: inflate data error");',
    'ge::log("studio: UI file %s does not parse: %s", fileName, error.c_str());',
    'ge::log("studio: a damaged entry of the node tree; it and its children are left out");',
    'log("ge: WARNING: DDS data of %zd bytes is shorter than its header", dataLen);',
    'ge::log("Skel: Invalid atlas file: %s", path);',
    'if (!ok) log("jpeg error: a truncated file");',
    '    ge::log(  "studio: armature file %s could not be read", path.c_str());',
    'ge::log("SBReader: string reference %u past the cache of %zu strings", index, size);',
    'ge::log("no corresponding node loader for %s", className.c_str());',
    '#include "core/LoadBudget.h"\nlog("FontCharMap: cell size %d x %d refused", w, h);',
    '#include "core/LoadBudget.h"\nlog("warning: %s: material library name [%s] refused", file, name);',
]
# Judged as a reader's own file (its name says it reads).
READER_REFUSED = [
    'log("warning: bundle reader out of range");',
    'log("warning: the reader refuses a count of %u", count);',
]
ACCEPTED = [
    'LoadBudget::refuse("ge: TiledMap: layer \'%s\' does not inflate", name);',
    'budget.failed("studio: the armature file could not be read");',
    '// log("this file does not parse") in a comment',
    'log("ge: Hardware PVR decoder not present. Using software decoder");',
    'log("studio: %s embeds itself; the nested copy is left out", path.c_str());',
    'catalog("does not parse");',
    'log("ge: Grid: refused a grid of %g x %g cells", w, h);',
    'ge::log("%s: index %zd out of range (0 ... %zd)", operation, index, limit - 1);',
]
READER_ACCEPTED = [
    'LoadBudget::refuse("warning: bundle reader out of range");',
]


def problems_in_reader(path, text):
    return problems_in("frameworks/engine/3d/BundleReader.cpp", text)


def check(root):
    found = []
    for path, text in source_files(root, FOLDERS):
        found += problems_in(path, text)
    for path in sorted(ALLOWED):
        if not os.path.exists(os.path.join(root, path)):
            found.append(f"{path}: listed as allowed, but there is no such file: take it off the list")
    return found


def main(argv):
    return run_self_tested_check(argv, __doc__.strip().splitlines()[-1], problems_in, REFUSED, ACCEPTED, check,
                                 more_tables=[(problems_in_reader, READER_REFUSED, READER_ACCEPTED)],
                                 summary="refusals: {} damage line(s) said round the load's scope")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
