#!/usr/bin/env python3
"""Every entry point of a frame's work goes through the frame guard
(frameworks/engine/core/FrameScope.h): a script runs inside a frame, and a
frame entry it calls again would run a frame inside the frame.

The entry points are read from the guard itself: each stage of `FrameStage`
names its entry (`Loop = 1,  // Director::mainLoop`). Then:
- every definition of an entry's function in a class that is the named
  class or derives from it (read from the class heads, transitively) opens
  `FrameScope scope(FrameStage::<stage>, ...)` as its first statement and
  returns when `!scope.entered()` as its second;
- a Lua binding of an entry (tools/bindings/ge.yaml, for the class or one
  it derives from or that derives from it) calls a helper (`call:`) whose
  definition asks `FrameScope::refuses` before it calls the entry, and no
  hand-written binding calls an entry but those helpers;
- input reaches the dispatcher only through the input stage's entry: a file
  that names an input event (a touch, key, mouse or acceleration event) and
  calls a `dispatchEvent` member is refused, outside the file that defines
  the entry;
- what a user does to a native text control (typing, deleting, Return,
  leaving it: the edit box's editing callbacks, scripts among them) is input
  too: in a file that names `TextInputControl`, every call of one of its
  user actions lies in a function (or lambda) that opens
  `FrameScope scope(FrameStage::Input, ...)` first, like an entry; only the
  control's owner (a member of a class deriving from
  `TextInputControlDelegate`) acts on its own control on its caller's stage,
  and never on the one being edited (`firstResponder()`).
The engine and the game's code (frameworks/runtime-src, where the
application's life-cycle handlers are defined) are read. Comments and
literals do not count. Exits 1 when anything is reported.

    check_frame_entries.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, definition_body, line_of, matching, source_files  # noqa: E402

GUARD = "frameworks/engine/core/FrameScope.h"
ENGINE = ("frameworks/engine", "frameworks/runtime-src")
INPUT_STAGE = "Input"
INPUT_EVENTS = re.compile(r"\b(?:EventTouch|EventKeyboard|EventMouse|EventAcceleration)\b")
BINDINGS = "frameworks/engine/scripting/lua-bindings"
DESCRIPTION = "tools/bindings/ge.yaml"

TEXT_CONTROL = re.compile(r"\bTextInputControl\b")
TEXT_CONTROL_OWNER = "TextInputControlDelegate"
# A control's members that act as its user does; each may call the owner's
# editing callbacks.
USER_ACTIONS = re.compile(r"(?:->|\.)\s*(typeText|deleteBackward|pressReturn|replaceCharacters|changeTextWithoutAsking|"
                          r"becomeFirstResponder|resignFirstResponder)\s*\(")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}
FUNCTION_HEAD = re.compile(r"(?:\b((?:\w+\s*::\s*)*)(~?\w+)|(\]))\s*\(")
LAMBDA_WITHOUT_PARAMETERS = re.compile(r"\]\s*(?:mutable\s*)?\{")
STAGE = re.compile(r"^\s*(\w+)\s*=\s*\d+\s*,?\s*//\s*(\w+)::(\w+)\s*$", re.M)
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{")
BASE_WORDS = re.compile(r"\b(?:public|protected|private|virtual)\b")


def entries(root):
    """[(stage, class, function)] named by the guard's stages."""
    path = os.path.join(root, GUARD)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    enum = re.search(r"enum\s+class\s+FrameStage\b[^{]*\{(.*?)\};", text, re.S)
    return STAGE.findall(enum.group(1)) if enum else []


def class_bases(files):
    """class name -> set of its direct base names, from every class head."""
    bases = {}
    for _, code in files:
        for match in CLASS_HEAD.finditer(code):
            names = set()
            for base in match.group(2).split(","):
                base = BASE_WORDS.sub("", base).strip()
                base = re.sub(r"<.*", "", base).split("::")[-1].strip()
                if base:
                    names.add(base)
            bases.setdefault(match.group(1), set()).update(names)
    return bases


def family(bases, name):
    """`name` and every class deriving from it."""
    found, grew = {name}, True
    while grew:
        grew = False
        for cls, parents in bases.items():
            if cls not in found and parents & found:
                found.add(cls)
                grew = True
    return found


def ancestors(bases, name):
    found, todo = set(), [name]
    while todo:
        for parent in bases.get(todo.pop(), ()):
            if parent not in found:
                found.add(parent)
                todo.append(parent)
    return found


def opens_stage(code, body, stage):
    """Whether the body opens `stage`'s scope as its first statement and
    returns unless it was entered as its second."""
    statements = [s.strip() for s in code[body[0] + 1:body[1] - 1].split(";")]
    opens = len(statements) > 1 and re.fullmatch(
        r"(?:ge\s*::\s*)?FrameScope\s+(\w+)\s*[({]\s*(?:ge\s*::\s*)?FrameStage\s*::\s*" + stage + r"\s*,.*",
        statements[0], re.S)
    return bool(opens and re.fullmatch(
        r"if\s*\(\s*!\s*" + opens.group(1) + r"\s*\.\s*entered\s*\(\s*\)\s*\)\s*return(?:\s+\w+)?",
        statements[1], re.S))


def definition_problems(path, code, stage, classes, function):
    found = []
    for match in re.finditer(r"\b(\w+)\s*::\s*" + function + r"\s*\(", code):
        if match.group(1) not in classes:
            continue
        body = definition_body(code, match.end())
        if not body:
            continue
        if not opens_stage(code, body, stage):
            found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}::{function} is a frame entry: "
                         f"open FrameScope scope(FrameStage::{stage}, ...) first and return unless scope.entered()")
    return found


def helper_problems(files, helper):
    """A binding helper must ask FrameScope::refuses in its definition."""
    for path, code in files:
        if not path.startswith(BINDINGS):
            continue
        for match in re.finditer(r"\b" + helper + r"\s*\(", code):
            body = definition_body(code, match.end())
            if body:
                text = code[body[0]:body[1]]
                if re.search(r"FrameScope\s*::\s*refuses\s*\(", text):
                    return []
                return [f"{path}:{line_of(code, match.start())}: {helper} calls a frame entry: "
                        "ask FrameScope::refuses first and raise"]
    return [f"{DESCRIPTION}: the binding helper {helper} has no definition under {BINDINGS}"]


def binding_problems(root, files, bases, found_entries):
    problems = []
    path = os.path.join(root, DESCRIPTION)
    helpers = set()
    if os.path.exists(path):
        import yaml
        with open(path, encoding="utf-8") as handle:
            description = yaml.safe_load(handle) or {}

        def classes_of(node):
            if isinstance(node, dict):
                for key, value in node.items():
                    if isinstance(value, dict) and isinstance(value.get("functions"), dict):
                        yield key, value["functions"]
                    yield from classes_of(value)

        for stage, cls, function in found_entries:
            related = family(bases, cls) | ancestors(bases, cls)
            for name, functions in classes_of(description):
                if name not in related or function not in functions:
                    continue
                spec = functions[function]
                call = spec.get("call") if isinstance(spec, dict) else None
                helper = re.match(r"\s*(?:ge\s*::\s*lua\s*::\s*)?(\w+)\s*\(", call or "")
                if not helper or helper.group(1) == function:
                    problems.append(f"{DESCRIPTION}: {name}.{function} is a frame entry: bind it through a helper "
                                    "that asks FrameScope::refuses (call: ge::lua::...FromScript(L, $self))")
                    continue
                helpers.add(helper.group(1))
                problems += helper_problems(files, helper.group(1))
    names = "|".join(sorted({function for _, _, function in found_entries}))
    for file_path, code in files:
        if not file_path.startswith(BINDINGS) or not names:
            continue
        spans = []
        for helper in helpers:
            for match in re.finditer(r"\b" + helper + r"\s*\(", code):
                body = definition_body(code, match.end())
                if body:
                    spans.append(body)
        for match in re.finditer(r"(?:->|\.)\s*(" + names + r")\s*\(\s*\)", code):
            if not any(start < match.start() < end for start, end in spans):
                problems.append(f"{file_path}:{line_of(code, match.start())}: a binding calls the frame entry "
                                f"{match.group(1)} outside the helpers that ask FrameScope::refuses")
    return problems


def input_problems(files, found_entries):
    """Input events handed to the dispatcher around the input stage's entry."""
    functions = [function for stage, _, function in found_entries if stage == INPUT_STAGE]
    if not functions:
        return []
    entry = functions[0]
    problems = []
    for path, code in files:
        if re.search(r"\b\w+\s*::\s*" + entry + r"\s*\(", code) or not INPUT_EVENTS.search(code):
            continue
        for match in re.finditer(r"(?:->|\.)\s*dispatchEvent\s*\(", code):
            problems.append(f"{path}:{line_of(code, match.start())}: an input event goes to the dispatcher "
                            f"around the frame guard: hand it over through {entry}")
    return problems


def function_bodies(code):
    """[(class or "", name, (start, end))] of every function and lambda
    defined in the code; a lambda's name is "]"."""
    found = []
    for match in FUNCTION_HEAD.finditer(code):
        name = match.group(2) or "]"
        if name in NOT_FUNCTIONS:
            continue
        body = definition_body(code, match.end())
        if body:
            qualifier = re.sub(r"\s", "", match.group(1) or "").rstrip(":").split("::")[-1]
            found.append((qualifier, name, body))
    for match in LAMBDA_WITHOUT_PARAMETERS.finditer(code):
        end = matching(code, match.end() - 1, "{", "}")
        if end is not None:
            found.append(("", "]", (match.end() - 1, end)))
    return found


def text_control_problems(files, bases):
    """A native text control acted on as its user outside the input stage."""
    owners = family(bases, TEXT_CONTROL_OWNER) - {TEXT_CONTROL_OWNER}
    problems = []
    for path, code in files:
        if not TEXT_CONTROL.search(code):
            continue
        bodies = function_bodies(code)
        for match in USER_ACTIONS.finditer(code):
            around = [b for b in bodies if b[2][0] < match.start() < b[2][1]]
            if not around:
                continue
            cls, name, body = min(around, key=lambda b: b[2][1] - b[2][0])
            if opens_stage(code, body, INPUT_STAGE):
                continue
            if cls in owners and not re.search(r"\bfirstResponder\s*\(", code[body[0]:body[1]]):
                continue
            problems.append(f"{path}:{line_of(code, match.start())}: {match.group(1)} acts on a text control as its "
                            f"user outside the input stage: open FrameScope scope(FrameStage::{INPUT_STAGE}, ...) "
                            "first in the function that calls it")
    return problems


def check(root):
    found_entries = entries(root)
    if not found_entries:
        return [f"{GUARD}: no stage of FrameStage names its entry (\"Loop = 1,  // Director::mainLoop\")"]
    files = [(path, blank_comments_and_strings(text)) for path, text in source_files(root, ENGINE)]
    bases = class_bases(files)
    problems = []
    for stage, cls, function in found_entries:
        classes = family(bases, cls)
        defined = False
        for path, code in files:
            if re.search(r"\b(?:" + "|".join(classes) + r")\s*::\s*" + function + r"\s*\(", code):
                defined = True
            problems += definition_problems(path, code, stage, classes, function)
        if not defined:
            problems.append(f"{GUARD}: the stage {stage} names {cls}::{function}, which nothing defines")
    problems += binding_problems(root, files, bases, found_entries)
    problems += input_problems(files, found_entries)
    problems += text_control_problems(files, bases)
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    print(f"frame entries: {len(problems)} entry point(s) around the frame guard")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
