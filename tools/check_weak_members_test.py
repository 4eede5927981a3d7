#!/usr/bin/env python3
"""Tests of the weak-member check (tools/check_weak_members.py) on made-up
sources: every spelling of a raw pointer data member to a counted type
(Ref, Node, or a class derived from them at any depth, in this file or
another) is refused, look-alikes (functions, locals, holders, types not
derived from Ref) are not, and a stale allowance fails.

    tools/check_weak_members_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_weak_members  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

# Each line is put inside a class body.
REFUSED = [
    "Node* _target = nullptr;",
    "Node *_target;",
    "ge::Node* _target{nullptr};",
    "::ge::Ref* _owner;",
    "const Node* _watched = nullptr;",
    "Node* const _fixed = nullptr;",
    "static Node* s_current;",
    "mutable Ref* _cache = nullptr;",
    "Node* _slots[4] = {};",
    "int _count = 0; Node* _hidden = nullptr;",
    "public: Node* _afterAccess;",
    "Node* _a = nullptr, *_b = nullptr;",
    "Node* /* a comment */ _commented;",
    "struct Inner { Node* node; };",
    "Ref** _items;",
    # Typed pointers: classes the probe's heads derive from Ref.
    "Sprite* _batchNode = nullptr;",
    "ui::Button* _pressed = nullptr;",
    "ge::ui::Button* _qualified;",
    "const Widget* _shown = nullptr;",
    "Widget const* _constAfter;",
    "Button* _left = nullptr, *_right = nullptr;",
    "int _n = 0, _m = 0; Scene* _scene;",
    "struct Sprite* _elaborated;",
    "static Tinted* s_tinted;",
]

ACCEPTED = [
    "Node* getTarget() const { return _target.get(); }",
    "Node* getTarget() const;",
    "virtual Node* clone() const = 0;",
    "static Node* create();",
    "Node* operator->() const;",
    "ge::WeakRef<Node> _target;",
    "ge::RefPtr<Node> _held;",
    "Texture* _texture = nullptr;",
    "NodeGrid* _grid = nullptr;",
    "Sprite _byValue;",
    "std::vector<Sprite*> _list;",
    "Button& _byReference;",
    "Widget* widget() const { return _widget; }",
    "std::function<void(Node*)> _callback;",
    "using NodePointer = Node*;",
    "typedef Ref* RefPointer;",
    "friend class Node;",
    "void run() { Node* local = find(); use(local); }",
    "void set(Node* node) { _target = node; }",
    "// Node* _inAComment;",
    "const char* _text = \"Node* _inAString;\";",
    "enum class Kind { Node, Ref };",
]


# Heads the typed rows rely on: derived two levels down, across namespaces,
# final, through a template's argument; Texture and NodeGrid are not counted.
HEADS = ("namespace ge {\nclass Node : public Ref {};\nclass Sprite : public Node {};\n"
         "class GE_DLL Scene final : protected ge::Node {};\nclass Texture {};\n"
         "template <typename Base> class Painted : public Base {};\n"
         "class Tinted : public Painted<Sprite> {};\n"
         "namespace ui {\nclass Widget : public ::ge::Node {};\nclass Button : public ui::Widget {};\n}\n}\n")

COUNTED = check_weak_members.counted_types([check_weak_members.prepared(HEADS)])


def problems(line, path="frameworks/engine/scene/Probe.h"):
    return check_weak_members.problems_in(
        path, HEADS + "namespace ge {\nclass Probe : public Ref {\n    %s\n};\n}\n" % line)


class CheckWeakMembers(unittest.TestCase):
    def test_every_spelling_of_a_raw_member_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_functions_locals_holders_and_other_types_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_members_of_structs_in_source_files_and_nested_classes_count(self):
        source = ("namespace {\nstruct State {\n    Node* saved;\n};\n}\n"
                  "class Outer {\n    struct Entry {\n        int tag;\n        Ref* object = nullptr;\n    };\n};\n")
        found = check_weak_members.problems_in("frameworks/engine/scene/Probe.cpp", source, counted=COUNTED)
        self.assertEqual(len(found), 2, found)
        self.assertIn(":3:", found[0])
        self.assertIn(":9:", found[1])

    def test_a_function_body_and_its_braces_end_no_class(self):
        source = ("class A {\n    void f() { if (x) { y(); } }\n    int g() const { return 1; }\n"
                  "    Node* _after = nullptr;\n};\n")
        found = check_weak_members.problems_in("frameworks/engine/scene/Probe.h", source, counted=COUNTED)
        self.assertEqual(len(found), 1, found)
        self.assertIn(":4:", found[0])

    def test_an_allowed_member_passes_only_in_its_own_file(self):
        allowed = "frameworks/engine/scene/Node.h"
        self.assertEqual(problems("Node* _parent = nullptr;", allowed), [])
        self.assertTrue(problems("Node* _other = nullptr;", allowed))
        self.assertTrue(problems("Node* _parent = nullptr;"))

    def test_types_derive_across_files_of_the_tree(self):
        result = run_check_on_tree(os.path.join(HERE, "check_weak_members.py"), {
            "frameworks/engine/core/Ref.h": "class Ref {};\n",
            "frameworks/engine/scene/Node.h": "class Node : public Ref { WeakRef<Node> _parent; };\n",
            "frameworks/engine/ui/Widget.h": "namespace ui { class Widget : public ge::Node {}; }\n",
            "frameworks/engine/ui/List.h": "class List : public ui::Widget {\n    ui::Widget* _edge = nullptr;\n};\n",
            "frameworks/engine/ui/Plain.h": "class Texture {};\nclass Plain { Texture* _plainTexture; };\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("ui/List.h:2: raw Widget* member _edge", result.stdout)
        self.assertNotIn("member _plainTexture", result.stdout)

    def test_a_tree_with_a_stale_allowance_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_weak_members.py"),
                                   {"frameworks/engine/scene/Node.h": "class Node { WeakRef<Node> _parent; };\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("scene/Node.h: allowed to use member _parent but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
