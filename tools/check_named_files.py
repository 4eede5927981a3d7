#!/usr/bin/env python3
"""A file that a document names by a relative name (a map's sheets,
pictures and templates, a sheet's picture, a font's pages, a model's
materials and textures, a UI or node file's pictures, an armature's
sheets, a skeleton atlas's pages, a builder document's files) is looked up
through core/NamedFile.h alone: namedFileName or namedFilePath take the
name relative to the document's name as the game asked for it and resolve
it through the search paths, so a hot update that ships only the document,
or only the named file, finds the right copy. A reader that joins a name to
its document's folder itself (often the folder of the document's full
path, which is the update's storage after an update) finds nothing there.

In the content readers' folders this refuses:
  - a folder cut from a path by hand: `x.substr(0, slash + 1)` in a
    function that looks for a '/' (rfind, find_last_of, strrchr);
  - a folder-named value joined to a name with `+` (a value or call whose
    name says folder, dir, directory, base path or root path, or the
    readers' kept folders `_filePath`, `_jsonPath`, `_modelPath`);
  - a folder taken with std::filesystem's parent_path or dirname;
  - FileUtils::fullPathFromRelativeFile, the old join;
  - a name handed to the door with its folder cut off by hand
    (`name.substr(slash + 1)` in a function that looks for a '/', given to
    namedFileName or namedFilePath directly or through a local): the door
    then looks up another file than the one named.
Comments and literals do not count. Exits 1 when anything is reported.

    check_named_files.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, definition_body, line_of, run_file_check  # noqa: E402

FOLDERS = tuple("frameworks/engine/" + f for f in (
    "tilemaps", "studio", "studio-base", "studio-nodes", "studio-scenes", "studio-timeline", "armature",
    "scenebuilder", "3d", "text", "effects", "editor-support", "ui", "scene", "actions", "extension"))

SLASH_SEARCH = re.compile(r"\b(?:rfind|find_last_of|strrchr)\s*\(\s*(?:[^)]*,\s*)?(?:'/'|\"[^\"]*/[^\"]*\")")
FOLDER_CUT = re.compile(r"\bsubstr\s*\(\s*0\s*,\s*[^,()]+\+\s*1\s*\)")
FOLDER_NAME = (r"(?:\w*(?:[Ff]older|[Dd]irectory|[Dd]irname|[Bb]asePath|[Rr]ootPath|"
               r"_filePath|_jsonPath|_modelPath|getFilePath|getJsonPath)\w*(?:\s*\(\s*\))?)")
# Also through a conditional: `(reader ? reader->getFilePath() : "") + name`.
# A local named `dir` (not a member such as a particle's direction, `p->dir`).
FOLDER_NAME = r"(?:" + FOLDER_NAME + r"|(?<![\w.>])_?dir\b)"
FOLDER_JOIN = re.compile(r"(?<!\w)(" + FOLDER_NAME + r")(?:\s*:\s*[^;()]*(?:\(\s*\))?\s*\))?\s*\+(?![+=])")
# The library's own folder of a path: std::filesystem's parent_path, or
# dirname (a call, not a member such as a particle's `p->dir`).
PARENT_FOLDER = re.compile(r"(?:\.|\b)(parent_path|dirname)\s*\(")
OLD_JOIN = re.compile(r"\bfullPathFromRelativeFile\s*\(")
# The file part of a name: what follows the '/' a function looked for.
NAME_CUT = re.compile(r"\bsubstr\s*\(\s*[^,()]+\+\s*1\s*\)")
CUT_LOCAL = re.compile(r"\b(\w+)\s*=(?!=)\s*[^;]*?" + NAME_CUT.pattern)
DOOR_CALL = re.compile(r"\bnamedFile(?:Name|Path\w*)\s*\(")

BODY = re.compile(r"\b(\w+)\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "static_assert"}

WHY = "look the name up through namedFileName or namedFilePath (core/NamedFile.h)"


def bodies(code):
    found = []
    for match in BODY.finditer(code):
        if match.group(1) in KEYWORDS:
            continue
        body = definition_body(code, match.end())
        if body:
            found.append(body)
    return found


def first_argument(code, after_paren):
    """The text of a call's first argument, its parentheses opened just
    before `after_paren`."""
    depth, i = 0, after_paren
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == "," and depth == 0:
            break
        i += 1
    return code[after_paren:i]


def cut_names_at_the_door(body):
    """Offsets (in `body`) of door calls given a name whose folder was cut."""
    cut_locals = {m.group(1) for m in CUT_LOCAL.finditer(body)}
    found = []
    for call in DOOR_CALL.finditer(body):
        argument = first_argument(body, call.end())
        if NAME_CUT.search(argument) or any(re.search(r"\b" + re.escape(name) + r"\b", argument)
                                            for name in cut_locals):
            found.append(call.start())
    return found


def problems_in(path, text):
    code = blank_comments_and_strings(text, keep_strings=True)
    bare = blank_comments_and_strings(text)
    found = []
    for start, end in bodies(code):
        body = code[start:end]
        if not SLASH_SEARCH.search(body):
            continue
        for match in FOLDER_CUT.finditer(body):
            found.append(f"{path}:{line_of(code, start + match.start())}: a folder cut from a path by hand: {WHY}")
        for at in cut_names_at_the_door(body):
            found.append(f"{path}:{line_of(code, start + at)}: a name's folder cut off by hand before the door: "
                         f"it looks up another file than the one named; hand the door the name as the document "
                         f"gives it")
    for match in FOLDER_JOIN.finditer(bare):
        found.append(f"{path}:{line_of(bare, match.start())}: {match.group(1).strip()} joined to a name by hand: "
                     f"{WHY}")
    for match in PARENT_FOLDER.finditer(bare):
        found.append(f"{path}:{line_of(bare, match.start())}: a folder taken with {match.group(1)}: {WHY}")
    for match in OLD_JOIN.finditer(bare):
        found.append(f"{path}:{line_of(bare, match.start())}: fullPathFromRelativeFile joins by hand: {WHY}")
    return sorted(set(found), key=lambda p: (p.split(":")[0], int(p.split(":")[1])))


def main(argv):
    return run_file_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, problems_in,
                          "named files: {} look-up(s) that go round the one door")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
