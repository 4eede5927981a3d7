#!/usr/bin/env python3
"""Script boxes of objects that are not reference counted go through one
registry (frameworks/engine/scripting/lua-bindings/manual/LuaUncountedBoxes.h):
`pushUncounted` for an object someone else owns, whose owner empties its
boxes as it ends it; `pushOwnedBox` for a new object the box owns.

In the engine and the game's code (frameworks/engine, frameworks/runtime-src)
and in the text the binding generator writes (tools/bindings/generate.py), a
call of tolua++'s own box pushes (tolua_pushusertype,
tolua_pushusertype_and_addtoroot, tolua_pushusertype_and_takeownership) or of
tolua_register_gc is refused outside the files ALLOWED lists, each with the
calls it may make and why. An allowance nothing uses any more fails too.
Comments and C++ literals do not count (in the generator, whose C++ is in
Python strings, only its comment lines are set aside). Exits 1 when
anything is reported.

    check_script_boxes.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks/engine", "frameworks/runtime-src")
GENERATOR = "tools/bindings/generate.py"

KINDS = ("tolua_pushusertype", "tolua_pushusertype_and_addtoroot", "tolua_pushusertype_and_takeownership",
         "tolua_register_gc")
CALL = re.compile(r"\b(" + "|".join(KINDS) + r")\s*\(")
DEFINITION = re.compile(r"\b(?:void|int)\s+$")

# file -> (calls it may make, why)
ALLOWED = {
    "frameworks/engine/scripting/lua-bindings/manual/LuaUncountedBoxes.cpp": (
        {"tolua_pushusertype", "tolua_register_gc"}, "the registry itself"),
    "frameworks/engine/scripting/lua-bindings/manual/tolua_fix.cpp": (
        {"tolua_pushusertype", "tolua_pushusertype_and_addtoroot"},
        "the boxes of reference-counted objects, emptied when the object ends (Ref's destructor)"),
}


def problems_in(path, text, used=None):
    if path == GENERATOR:
        code = "\n".join("" if line.lstrip().startswith("#") else line for line in text.split("\n"))
    else:
        code = blank_comments_and_strings(text)
    allowed_kinds = ALLOWED.get(path, (set(), ""))[0]
    found = []
    for match in CALL.finditer(code):
        if DEFINITION.search(code[max(0, match.start() - 8):match.start()]):
            continue  # a definition or declaration of the function, not a call
        kind = match.group(1)
        if used is not None:
            used.add((path, kind))
        if kind not in allowed_kinds:
            found.append(f"{path}:{line_of(code, match.start())}: {kind}() outside the registry of script boxes: "
                         "push with ge::lua::pushUncounted (owned elsewhere) or pushOwnedBox (owned by the box)")
    return found


def main(argv):
    generator_problems = []
    if len(argv) == 2 and os.path.exists(os.path.join(argv[1], GENERATOR)):
        with open(os.path.join(argv[1], GENERATOR), encoding="utf-8") as handle:
            generator_problems = problems_in(GENERATOR, handle.read())
    for problem in generator_problems:
        print(problem)
    status = run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                                 "script boxes: {} push(es) outside the registry", "{}()")
    return 1 if generator_problems and status == 0 else status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
