#!/usr/bin/env python3
"""Every setter that keeps a node asks Node::mayKeep first
(frameworks/engine/scene/Node.h): a node given to be drawn or acted through
that draws its holder (the holder itself, an ancestor, a node that draws
either) would make drawing, colouring or selecting recurse without end.

In frameworks/engine, a member function of a node class (Node and every
class derived from it, as the engine's headers declare them) that takes a
pointer to a node class and stores that parameter in a member
(`_member = node`, `_member.reset(node)`, `_table.insert(key, node)`,
`_list.pushBack(node)`) must call mayKeep in its body, unless ALLOWED lists
it with why. An allowance nothing uses any more fails too, so the list only
shrinks. Comments and literals do not count. Exits 1 when anything is
reported.

    check_kept_nodes.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check, source_files  # noqa: E402

FOLDERS = ("frameworks/engine",)

CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::\s*([^{;]*))?\{")
# A function definition's head: its (qualified) name, parameters and what may
# stand between them and the body.
DEFINITION = re.compile(r"\b((?:\w+\s*::\s*)*~?\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*"
                        r"(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?(?::[^;{}]*)?\{")
POINTER_PARAMETER = re.compile(r"(?:\bconst\s+)?((?:\w+\s*::\s*)*\w+)\s*\*\s*(\w+)\s*(?:=[^,]*)?$")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof"}

ADOPTION = "addChild's own check (refusalToAdopt), which mayKeep's AsChild form asks"
BACK_LINK = "a link back to the node holding this one, set by that node"
ARMATURE = ("an armature's bones and their links: updated through the armature, not drawn as nodes; "
            "its cycles are the armature's own checks")
BATCH = "batch membership: a batch draws only the children addChild gave it"
CELLS = "cells the data source hands over, added to the container with addChild, which refuses a cycle"

# "path: Class::function" -> why it may keep a node without asking.
ALLOWED = {
    "frameworks/engine/scene/Node.cpp: Node::addChildHelper": ADOPTION,
    "frameworks/engine/scene/ProtectedNode.cpp: ProtectedNode::addProtectedChild": ADOPTION,
    "frameworks/engine/scene/Node.cpp: Node::setParent": BACK_LINK + " (addChild; scripts may not call it)",
    "frameworks/engine/scene/Camera.cpp: Camera::setScene": BACK_LINK + " (the scene the camera was added to)",
    "frameworks/engine/scene/Node.cpp: Node::markAsPartOf": (
        BACK_LINK + " (weakly: the owner that made this node its part; scripts may not call it)"),
    "frameworks/engine/armature/Armature.cpp: Armature::init": ARMATURE,
    "frameworks/engine/armature/Armature.cpp: Armature::addBone": ARMATURE,
    "frameworks/engine/armature/Armature.cpp: Armature::changeBoneParent": ARMATURE,
    "frameworks/engine/armature/Armature.cpp: Armature::setParentBone": ARMATURE,
    "frameworks/engine/armature/Armature.h: Armature::setBatchNode": BATCH,
    "frameworks/engine/armature/Bone.cpp: Bone::setArmature": ARMATURE,
    "frameworks/engine/armature/Bone.cpp: Bone::setChildArmature": ARMATURE,
    "frameworks/engine/armature/Bone.cpp: Bone::addChildBone": ARMATURE,
    "frameworks/engine/armature/Bone.h: Bone::setParentBone": ARMATURE,
    "frameworks/engine/armature/Skin.cpp: Skin::setBone": ARMATURE,
    "frameworks/engine/effects/ParticleBatchNode.cpp: ParticleBatchNode::insertSystemChild": BATCH,
    "frameworks/engine/effects/ParticleBatchNode.cpp: ParticleBatchNode::reorderChild": BATCH,
    "frameworks/engine/effects/ParticleSystem.cpp: ParticleSystem::setBatchNode": BATCH,
    "frameworks/engine/scene/Sprite.cpp: Sprite::setBatchNode": BATCH,
    "frameworks/engine/scene/SpriteBatchNode.cpp: SpriteBatchNode::appendSpriteRecursively": BATCH,
    "frameworks/engine/scene/SpriteBatchNode.cpp: SpriteBatchNode::addSpriteWithoutQuad": BATCH,
    "frameworks/engine/extension/TableView.cpp: TableView::useCell": CELLS,
    "frameworks/engine/extension/TableView.cpp: TableView::recycleCell": CELLS,
    "frameworks/engine/scenebuilder/SBReader.h: SBFile::setEmbeddedRoot": (
        "the builder reader's placeholder, given the root the reader has just read; scripts cannot reach it"),
}


def matching_brace(code, open_position):
    depth = 0
    for position in range(open_position, len(code)):
        if code[position] == "{":
            depth += 1
        elif code[position] == "}":
            depth -= 1
            if depth == 0:
                return position
    return len(code)


def declared_bases(root):
    """class name -> names of its bases, from every engine header."""
    bases = {}
    for _, text in source_files(root, FOLDERS, (".h",)):
        code = blank_comments_and_strings(text)
        for match in CLASS_HEAD.finditer(code):
            names = [re.sub(r"<.*", "", part).split("::")[-1].strip()
                     for part in re.sub(r"\b(public|protected|private|virtual)\b", " ",
                                        match.group(2) or "").split(",")]
            bases.setdefault(match.group(1), set()).update(name for name in names if name)
    return bases


def node_classes(bases):
    classes = {"Node"}
    changed = True
    while changed:
        changed = False
        for name, parents in bases.items():
            if name not in classes and parents & classes:
                classes.add(name)
                changed = True
    return classes


def enclosing_classes(code):
    """(start, end, name) of every class body in `code`."""
    spans = []
    for match in CLASS_HEAD.finditer(code):
        spans.append((match.end() - 1, matching_brace(code, match.end() - 1), match.group(1)))
    return spans


def stores(body, parameter):
    name = re.escape(parameter)
    return bool(re.search(r"\b_\w+\s*(?<![=!<>])=(?!=)\s*" + name + r"\b(?!\s*(?:->|\.|\[|==|!=))", body) or
                re.search(r"\b_\w+\s*(?:\.|->)\s*(?:reset|pushBack|push_back|insert|emplace|emplace_back)\s*"
                          r"\([^;]*\b" + name + r"\b", body))


def problems_in(path, text, used=None, classes=None):
    if classes is None:
        classes = CLASSES
    code = blank_comments_and_strings(text)
    spans = enclosing_classes(code)
    found = []
    for match in DEFINITION.finditer(code):
        qualified = re.sub(r"\s+", "", match.group(1))
        parts = qualified.split("::")
        if parts[-1] in NOT_FUNCTIONS:
            continue
        owner = parts[-2] if len(parts) > 1 else next(
            (name for start, end, name in reversed(spans) if start < match.start() < end), None)
        if owner not in classes:
            continue
        parameters = [part.strip() for part in match.group(2).split(",")]
        kept = []
        for parameter in parameters:
            pointer = POINTER_PARAMETER.search(parameter)
            if pointer and pointer.group(1).split("::")[-1].strip() in classes:
                kept.append(pointer.group(2))
        if not kept:
            continue
        body_start = match.end() - 1
        body = code[body_start:matching_brace(code, body_start) + 1]
        if not any(stores(body, parameter) for parameter in kept) or re.search(r"\bmayKeep\s*\(", body):
            continue
        function = f"{owner}::{parts[-1]}"
        key = f"{path}: {function}"
        if used is not None:
            used.add((key, "keeps"))
        if key not in ALLOWED:
            found.append(f"{path}:{line_of(code, match.start())}: {function} keeps a node without asking "
                         "mayKeep (Node.h): a node that draws its holder would recurse without end")
    return found


CLASSES = set()


def main(argv):
    global CLASSES
    if len(argv) == 2:
        CLASSES = node_classes(declared_bases(argv[1]))
    # Allowances are per function: their keys stand where run_allowance_check
    # expects a path, and problems_in marks them used under the same key.
    allowed = {key: ({"keeps"}, why) for key, why in ALLOWED.items()}
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, allowed, problems_in,
                               "kept nodes: {} setter(s) keep a node without asking mayKeep")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
