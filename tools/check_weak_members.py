#!/usr/bin/env python3
"""Engine objects named by a member without a reference are named through
the weak holder (frameworks/engine/core/WeakRef.h, `ge::WeakRef`), which
becomes null when the object ends; a member that keeps the object alive is a
`ge::RefPtr`.

In frameworks/engine, a data member of a class, struct or union whose type is
a raw `Node*` or `Ref*` (with any `ge::`, `const` or `static`, an array of
them, or several declarators) is refused outside the members ALLOWED lists by
file, each with why it cannot dangle or that it is not yet moved. An
allowance nothing uses any more fails too, so the list only shrinks.
Comments and literals do not count. Members of classes declared inside a
function body are not looked at (they live no longer than the call).
Exits 1 when anything is reported.

    check_weak_members.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks/engine",)

PARENT = "the tree's own link: a node is removed from its parent (and its parent link cleared) before either ends"
DURING = "set only for the length of one call or load, cleared before it returns"
PART = "a child the node made for itself and keeps in its own tree, marked as its part (Node::markAsPartOf), which no removal takes away"
RETAINED = "retained by hand while set and released when it goes (not yet on RefPtr)"
RECORD = "a field of a record handed to a handler for the length of one call"
NOT_YET = "not yet moved onto WeakRef: "

# file -> {member: why}
ALLOWED = {
    "frameworks/engine/core/WeakRef.h": {"_object": "the weak holder itself: the object whose list the slot is in"},
    "frameworks/engine/core/ObjectArray.h": {"items": "the storage of the retaining array under __Array"},
    "frameworks/engine/core/Scheduler.h": {
        "_target": "the target of a timer: unscheduled (and the timer dropped) when its target ends"},
    "frameworks/engine/core/ScriptEngine.h": {"eventSource": RECORD},
    "frameworks/engine/scene/Node.h": {"_parent": PARENT},
    "frameworks/engine/scene/ParallaxNode.h": {
        "_child": "the child a parallax entry moves: every removal of a child goes through the node, which drops its entry"},
    "frameworks/engine/scene/ActionManager.h": {"target": RETAINED},
    "frameworks/engine/scene/ComponentContainer.h": {
        "_owner": "the node that owns the container as a member: they end together"},
    "frameworks/engine/extension/Control.h": {
        "_target": "the C++ object of a handler a control calls; scripts' handlers go through the handler table"},
    "frameworks/engine/extension/ScrollView.h": {"_container": PART},
    "frameworks/engine/ui/RichText.h": {"_elementRenderersContainer": PART},
    "frameworks/engine/ui/Slider.h": {"_slidBallRenderer": PART},
    "frameworks/engine/ui/TextField.h": {"_textFieldEventListener": NOT_YET + "the C++ listener of the field's events"},
    "frameworks/engine/scenebuilder/NodeLoader.h": {
        "target": "a block property's value, applied and dropped within the read of that property"},
    "frameworks/engine/studio-nodes/CSLoader.h": {"_handlerNode": DURING},
    "frameworks/engine/studio-nodes/CSLoader.cpp": {"handlerNode": "the loader's state saved while a nested load runs: " + DURING},
    "frameworks/engine/scripting/lua-bindings/manual/LuaEngine.h": {"armature": RECORD, "bone": RECORD},
    "frameworks/engine/scripting/lua-bindings/manual/LuaValue.h": {
        "_object": "a script value holding an object: retained and released with the value"},
}

TYPE_NAMES = ("Node", "Ref")
SPECIFIERS = r"(?:(?:static|mutable|inline|constexpr|thread_local|const|volatile)\s+)*"
RAW_MEMBER = re.compile(r"^" + SPECIFIERS + r"(?:::\s*)?(?:ge\s*::\s*)?(" + "|".join(TYPE_NAMES) +
                        r")\s*(?:const\s*)?\*(.*)$", re.S)
DECLARATOR = re.compile(r"^\s*\**\s*(?:const\s+)?(\w+)\s*(\[[^\]]*\]\s*)*(?:=|\{|,|$)", re.S)
ACCESS = re.compile(r"^\s*(?:public|private|protected)\s*:(?!:)")
NOT_DATA = re.compile(r"^\s*(?:using|typedef|friend|template|static_assert|enum|virtual|explicit|operator)\b")
CLASS_HEAD = re.compile(r"\b(?:class|struct|union)\b")
FUNCTION_TAIL = re.compile(r"(?:\)|\bconst|\boverride|\bfinal|\bnoexcept|\btry|->\s*[\w:<>*& ]+)\s*$")


def blank_directives(code):
    """Preprocessor lines (with their continuations) as spaces."""
    out, continued = [], False
    for line in code.split("\n"):
        if continued or line.lstrip().startswith("#"):
            continued = line.rstrip().endswith("\\")
            out.append(" " * len(line))
        else:
            out.append(line)
    return "\n".join(out)


def matching_brace(code, open_index):
    depth = 0
    for k in range(open_index, len(code)):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth == 0:
                return k
    return len(code) - 1


def class_statements(code):
    """(position, text) of every statement directly in a class, struct or
    union body; brace initialisers stay in their statement, function bodies
    and everything inside functions are left out."""
    scopes, start, i, n = [], 0, 0, len(code)
    while i < n:
        c = code[i]
        in_class = bool(scopes) and scopes[-1] == "class"
        if c == "{":
            head = code[start:i]
            if re.search(r"\benum\b", head):
                i = matching_brace(code, i) + 1
                continue
            if CLASS_HEAD.search(head) and "(" not in head and "=" not in head:
                scopes.append("class")
                start = i + 1
            elif re.search(r"\bnamespace\b|\bextern\s*$", head) and not in_class:
                scopes.append("namespace")
                start = i + 1
            elif in_class and not FUNCTION_TAIL.search(head) and "(" not in head:
                i = matching_brace(code, i) + 1  # an initialiser: the statement goes on
                continue
            else:
                i = matching_brace(code, i) + 1  # a function body (or anything outside a class)
                start = i
                continue
        elif c == "}":
            if scopes:
                scopes.pop()
            start = i + 1
        elif c == ";":
            if in_class:
                yield start, code[start:i]
            start = i + 1
        i += 1


def raw_members(code):
    """(position, type, name) of the raw Node*/Ref* data members."""
    for start, text in class_statements(code):
        body = text
        while True:
            access = ACCESS.match(body)
            if not access:
                break
            body = body[access.end():]
        if NOT_DATA.match(body):
            continue
        match = RAW_MEMBER.match(body.strip())
        if not match:
            continue
        declarators = match.group(2)
        # A function declaration: its name is followed by "(" before any "=".
        head = declarators.split("=", 1)[0].split("{", 1)[0]
        if "(" in head:
            continue
        offset = start + text.index(body) + (len(body) - len(body.lstrip()))
        for part in re.split(r",(?![^{]*\})", declarators):
            declarator = DECLARATOR.match(part)
            if declarator:
                yield offset, match.group(1), declarator.group(1)


def problems_in(path, text, used=None):
    code = blank_directives(blank_comments_and_strings(text))
    allowed = ALLOWED.get(path, {})
    found = []
    for position, type_name, name in raw_members(code):
        if used is not None:
            used.add((path, name))
        if name not in allowed:
            found.append(f"{path}:{line_of(code, position)}: raw {type_name}* member {name}: name the object "
                         "with ge::WeakRef (null once it ends) or hold it with ge::RefPtr")
    return found


def main(argv):
    allowed = {path: (set(members), "") for path, members in ALLOWED.items()}
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, allowed, problems_in,
                               "weak members: {} raw Node*/Ref* member(s) outside the weak holder", "member {}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
