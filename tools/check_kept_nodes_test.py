#!/usr/bin/env python3
"""Tests of the kept-node check (tools/check_kept_nodes.py) on made-up
sources: a node-class setter that stores a node parameter without asking
mayKeep is refused in every spelling, look-alikes pass, the node classes
come from the headers' declarations, and a stale allowance fails.

    tools/check_kept_nodes_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_kept_nodes  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

CLASSES = {"Node", "Sprite", "Holder"}

REFUSED = [
    "void Holder::setSprite(Sprite* sprite) { _sprite = sprite; }",
    "void Holder::setTarget(ge::Node* target) { _target.reset(target); }",
    "void Holder::add(Node* item) { if (item) _items.pushBack(item); }",
    "void Holder::set(Node* label, int state) { _table.insert(state, label); }",
    "bool Holder::init(int tag, Node* node, float f) { _tag = tag; _node = node; return true; }",
    "void Holder::set(const Node* node) { /* mayKeep( */ _node = node; }",
    "void Holder::set(Node *node) const { _list.push_back(node); }",
]

ACCEPTED = [
    "void Holder::setSprite(Sprite* sprite) { if (mayKeep(sprite, Keeping::Beside, \"x\")) _sprite = sprite; }",
    "void Holder::setSprite(Sprite* sprite) { if (!mayKeep(sprite, Keeping::AsChild, \"x\")) return; _s = sprite; }",
    "void Other::setSprite(Sprite* sprite) { _sprite = sprite; }",
    "void Holder::setValue(Value* value) { _value = value; }",
    "void Holder::touch(Node* node) { _seen = node == _last; _parent = node->getParent(); }",
    "void Holder::draw(Node* node) { node->visit(); }",
    "// void Holder::setSprite(Sprite* sprite) { _sprite = sprite; }",
]


def problems(line):
    return check_kept_nodes.problems_in("frameworks/engine/scene/Probe.cpp", line + "\n", classes=CLASSES)


class CheckKeptNodes(unittest.TestCase):
    def test_every_spelling_of_a_kept_node_without_the_check_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_inline_setters_belong_to_the_class_around_them(self):
        header = ("class Holder : public Node {\npublic:\n"
                  "    void setSprite(Sprite* sprite) { _sprite = sprite; }\n"
                  "    class Helper {\n    public:\n        void keep(Node* node) { _node = node; }\n    };\n};\n")
        found = check_kept_nodes.problems_in("frameworks/engine/scene/Probe.h", header, classes=CLASSES)
        self.assertEqual(len(found), 1, found)
        self.assertIn("Probe.h:3: Holder::setSprite", found[0])

    def test_node_classes_are_read_from_the_headers(self):
        bases = {"Sprite": {"Node"}, "Button": {"Widget", "Protocol"}, "Widget": {"ProtectedNode"},
                 "ProtectedNode": {"Node"}, "Value": set()}
        self.assertEqual(check_kept_nodes.node_classes(bases), {"Node", "Sprite", "Button", "Widget", "ProtectedNode"})

    def test_a_tree_with_a_setter_around_the_check_or_a_stale_allowance_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_kept_nodes.py"), {
            "frameworks/engine/scene/Node.h": "class Node : public Ref {\n};\n",
            "frameworks/engine/scene/Holder.h": "class Holder : public Node {\n"
                                                "    void setTarget(Node* target) { _target = target; }\n};\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("Holder.h:2: Holder::setTarget keeps a node without asking mayKeep", result.stdout)
        self.assertIn("Node::addChildHelper: allowed to use keeps but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
