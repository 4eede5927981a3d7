#!/usr/bin/env python3
"""A node's own parts stay where their owner put them
(frameworks/engine/scene/Node.h, `Node::markAsPartOf`): a widget's renderers,
labels and inner containers, a scroll view's container, a scene's default
camera are kept by a plain pointer, so a removal a script asks for must not
take one away. Two rules keep every path on the one check:

- taking a node off a children list goes through scene/ChildDetach.cpp,
  which refuses a part: in frameworks/engine, no other code erases, clears,
  pops or swaps a `_children` or `_protectedChildren` list, outside the
  places ALLOWED lists with why;
- a function that adds as a child (addChild, addProtectedChild) a member
  (`_label`, `owner->_sprite`) or a node it made (assigned from a `create`
  call) marks it with markAsPartOf in the same body, unless ALLOWED lists
  the function with why (the child is the script's own, or held by a
  reference).

A third rule keeps every addition on the one way in: a function that puts a
node on a `_children` or `_protectedChildren` list (pushBack, insert) enters
it through `Node::enterAddedChild` in the same body, which enters it when
the parent runs or is entering (its enter walk listed the children before
the hook that adds this one ran), unless ENTERS_ALLOWED lists the function
with why.

An allowance nothing uses any more fails too, so the list only shrinks.
Comments and literals do not count. Exits 1 when anything is reported.

    check_node_parts.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_kept_nodes import DEFINITION, NOT_FUNCTIONS, enclosing_classes, matching_brace  # noqa: E402
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks/engine",)

LISTS = re.compile(r"\b(_children|_protectedChildren)\s*\.\s*(erase|eraseObject|clear|popBack|swap|replace)\s*\(")
PUTS = re.compile(r"\b(_children|_protectedChildren)\s*\.\s*(pushBack|insert)\s*\(")
ENTERS = re.compile(r"\benterAddedChild\s*\(")
ADDS = re.compile(r"\b(addChild|addProtectedChild)\s*\(\s*([\w.>-]+?)\s*[,)]")
MEMBER = re.compile(r"^(?:\w+\s*(?:->|\.)\s*)*_\w+$")

# "path" -> why it may change a children list itself;
# "path: Class::function" -> why it may add a member or a made node unmarked.
ALLOWED = {
    "frameworks/engine/scene/ProtectedNode.cpp": "the protected children's list at the node's end (its destructor)",
    "frameworks/engine/effects/ParticleBatchNode.cpp": "moves a child within the list on a reorder, nothing leaves",
    "frameworks/engine/ui/Scale9Sprite.cpp": (
        "drops the slices it holds by reference when it cuts them anew; scripts never get a slice"),
    "frameworks/engine/3d/Sprite3D.cpp: Sprite3D::buildNode": (
        "the model's child sprites and plain nodes, kept by no pointer (found by name)"),
    "frameworks/engine/3d/Sprite3D.cpp: Sprite3D::createAttachedSprites": (
        "a model's sprites on an attach node, kept by no pointer"),
    "frameworks/engine/extension/Control.cpp: ::addSpriteToTargetWithPosAndAnchor": (
        "hands the sprite to its caller, whose setter holds it by reference (a RefPtr)"),
    "frameworks/engine/extension/ControlColourPicker.cpp: ControlColourPicker::init": (
        "the sprite sheet its pieces are drawn from, kept by no pointer; the pieces are held by reference"),
    "frameworks/engine/extension/ControlSwitch.cpp: ControlSwitchSprite::initWithMaskSprite": (
        "the clipping node around the switch's sprites, kept by no pointer; the sprites are held by reference"),
    "frameworks/engine/extension/ControlSwitch.cpp: ControlSwitch::initWithMaskSprite": (
        "the switch sprite, held by reference (a RefPtr)"),
    "frameworks/engine/text/Label.cpp: Label::enableUnderline": (
        "the underline: every removal of a child goes through Label's own overrides, which forget it"),
    "frameworks/engine/text/Label.cpp: Label::getLetter": (
        "a letter sprite: every removal of a child goes through Label's own overrides, which drop its entry"),
    "frameworks/engine/tilemaps/FastTMXLayer.cpp: TMXLayer::getTileAt": (
        "a tile sprite: every removal of a child goes through the layer's removeChild, which drops its entry"),
    "frameworks/engine/transitions/TransitionScene.cpp: TransitionFade::onEnter": (
        "the fading layer, kept by no pointer (found by its tag)"),
    "frameworks/engine/transitions/TransitionScene.cpp: TransitionCrossFade::onEnter": (
        "the cross-fading layer, kept by no pointer (found by its tag)"),
}

# "path: Class::function" -> why it may put a node on a children list without
# entering it through Node::enterAddedChild.
ENTERS_ALLOWED = {
    "frameworks/engine/effects/ParticleBatchNode.cpp: ParticleBatchNode::reorderChild": (
        "moves a child within the list; it entered when it was added"),
    "frameworks/engine/ui/Scale9Sprite.cpp: Scale9Sprite::createSlicedSprites": (
        "its slices: parts no script reaches, with no hooks or actions, entered by its own walk"),
}


def function_spans(code):
    """(start of head, body start, body end, Class::function) of every
    function definition in `code`."""
    spans = enclosing_classes(code)
    for match in DEFINITION.finditer(code):
        qualified = re.sub(r"\s+", "", match.group(1))
        parts = qualified.split("::")
        if parts[-1] in NOT_FUNCTIONS:
            continue
        owner = parts[-2] if len(parts) > 1 else next(
            (name for start, end, name in reversed(spans) if start < match.start() < end), "")
        body_start = match.end() - 1
        yield match.start(), body_start, matching_brace(code, body_start), f"{owner}::{parts[-1]}"


def made_here(body, name):
    """Whether `name` is assigned from a create call in `body`."""
    return bool(re.search(r"(?<![\w>.])" + re.escape(name) + r"\s*=\s*[\w:<>]*\bcreate\w*\s*\(", body))


def marked(body, name):
    spaced = r"\s*".join(re.escape(piece) for piece in re.split(r"(->|\.)", name) if piece)
    return bool(re.search(spaced + r"\s*->\s*markAsPartOf\s*\(", body))


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    found = []
    for match in LISTS.finditer(code):
        if used is not None:
            used.add((path, "lists"))
        if path not in ALLOWED:
            found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}.{match.group(2)} takes children "
                         "off around scene/ChildDetach.cpp, which keeps a node's parts (Node::markAsPartOf)")
    seen = set()
    for head, body_start, body_end, function in function_spans(code):
        if body_start in seen:
            continue
        seen.add(body_start)
        body = code[body_start:body_end + 1]
        put = PUTS.search(body)
        if put and not ENTERS.search(body):
            key = f"{path}: {function}"
            if used is not None:
                used.add((key, "enters"))
            if key not in ENTERS_ALLOWED:
                found.append(f"{path}:{line_of(code, body_start + put.start())}: {function} puts a child on "
                             f"{put.group(1)} without Node::enterAddedChild: added while the node runs or enters, "
                             "it would never enter")
        for add in ADDS.finditer(body):
            name = re.sub(r"\s+", "", add.group(2))
            if not (MEMBER.match(name) or made_here(body, name)) or marked(body, name):
                continue
            key = f"{path}: {function}"
            if used is not None:
                used.add((key, "parts"))
            if key not in ALLOWED:
                found.append(f"{path}:{line_of(code, body_start + add.start())}: {function} adds {name}, a node it "
                             f"keeps or made, without {name}->markAsPartOf(...) (Node.h): a script could remove it")
    return found


def main(argv):
    allowed = {key: ({"parts"} if ": " in key else {"lists"}, why) for key, why in ALLOWED.items()}
    for key, why in ENTERS_ALLOWED.items():
        kinds, _ = allowed.get(key, (set(), why))
        allowed[key] = (kinds | {"enters"}, why)
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, allowed, problems_in,
                               "node parts: {} place(s) add a part unmarked, take children off around the check "
                               "or put one on a list without entering it")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
