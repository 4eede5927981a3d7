#!/usr/bin/env python3
"""Tests of the node-parts check (tools/check_node_parts.py) on made-up
sources: a member or a made node added as a child without the mark is
refused in every spelling, a children list changed around the one removal
is refused, a child put on a list without the one way in is refused, look-alikes pass, and a stale allowance fails.

    tools/check_node_parts_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_node_parts  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    "void Holder::initRenderer() { _label = Label::create(); addProtectedChild(_label, -1, -1); }",
    "void Holder::initRenderer() { _label = Label::create(); if (_label) addChild(_label); }",
    "void Holder::init() { Sprite* ball = Sprite::create(); _ball->addChild(ball); }",
    "void Holder::init() { image.renderer = Sprite::create(); addProtectedChild(image.renderer, -1, -1); }",
    "void Holder::init() { owner->_frame = Sprite::create(); owner->addProtectedChild(owner->_frame, 1, -1); }",
    "void Holder::init() { addChild(_camera); other->markAsPartOf(this); }",
    "void Holder::drop(Node* node) { _children.eraseObject(node); }",
    "void Holder::drop() { _protectedChildren.clear(); }",
    "void Holder::drop() { _children . erase(0); }",
    "void Holder::put(Node* child) { _children.pushBack(child); child->setParent(this); }",
    "void Holder::put(Node* child) { if (_running) child->onEnter(); _protectedChildren.insert(0, child); }",
]

ACCEPTED = [
    "void Holder::initRenderer() { _label = Label::create(); addProtectedChild(_label, -1, -1); "
    "_label->markAsPartOf(this); }",
    "void Holder::init() { Sprite* ball = Sprite::create(); _ball->addChild(ball); ball->markAsPartOf(this); }",
    "void Holder::init() { image.renderer = Sprite::create(); addProtectedChild(image.renderer); "
    "image.renderer->markAsPartOf(this); }",
    "void Holder::add(Node* child) { addChild(child, 1); }",
    "void Holder::add(Node* child) { _container->addChild(child); }",
    "void Holder::add() { Node* copy = model->clone(); addChild(copy); }",
    "void Holder::drop(Node* node) { _items.eraseObject(node); children.erase(0); }",
    "// void Holder::init() { _label = Label::create(); addChild(_label); }",
    "void Holder::put(Node* child) { _children.pushBack(child); child->setParent(this); enterAddedChild(child); }",
    "void Holder::put(Node* child) { _items.pushBack(child); children.insert(0, child); }",
]


def problems(line):
    return check_node_parts.problems_in("frameworks/engine/ui/Probe.cpp", line + "\n")


class CheckNodeParts(unittest.TestCase):
    def test_every_spelling_of_an_unmarked_part_or_a_list_changed_around_the_check_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_tree_with_an_unmarked_part_or_a_stale_allowance_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_node_parts.py"), {
            "frameworks/engine/ui/Holder.cpp": "void Holder::initRenderer() {\n"
                                               "    _label = Label::create();\n"
                                               "    addProtectedChild(_label);\n}\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("Holder.cpp:3: Holder::initRenderer adds _label", result.stdout)
        self.assertIn("Label::getLetter: allowed to use parts but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
