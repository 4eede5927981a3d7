#!/usr/bin/env python3
"""Tests of the weak-member check (tools/check_weak_members.py) on the
compiler's facts of made-up sources: every spelling of a member whose type
points or refers to a counted class (Ref, Node, a class derived from them at
any depth, through a template too) is refused, whatever wraps the pointer
(containers, pairs, tuples, arrays, optional values, aliases, references,
attributes), and so is a plain pointer or reference to a singleton that can
end (a destroyInstance of its own, or an ending function listed); holders,
retaining containers, signatures, functions, locals and types neither
derived from Ref nor ending singletons pass; a stale allowance or ending
function fails.

    tools/check_weak_members_test.py [path of ge-ast-facts]
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ast_checks_testing  # noqa: E402
import check_weak_members  # noqa: E402

# Each row is the body of a struct of its own.
REFUSED = [
    "std::vector<Sprite*> _x;",
    "std::map<int, Node*> _x;",
    "std::pair<Sprite*, int> _x;",
    "std::array<Sprite*, 2> _x;",
    "RawSprite _x;",
    "[[maybe_unused]] Sprite* _x;",
    "Sprite& _x;",
    "Node** _x;",
    "const Ref* _x = nullptr;",
    "static Node* s_x;",
    "Tinted* _x;",
    "std::optional<Node*> _x;",
    "std::tuple<int, Node*> _x;",
    "std::unordered_map<Node*, int> _x;",
    "std::map<int, std::pair<Sprite*, unsigned>> _tiles;",
    "std::vector<Sprite*>* _x;",
    "Node* _slots[4] = {};",
    "int _n = 0; Node* _a = nullptr, *_b = nullptr;",
    "struct Inner { Node* node; } _inner;",
    "Files* _x = nullptr;",
    "Files& _x;",
    "const Files* _x = nullptr;",
    "static Files* s_x;",
    "std::vector<std::pair<int, Files*>> _x;",
    "Sounds* _x = nullptr;",
]

ACCEPTED = [
    "RefPtr<Node> _x;",
    "WeakRef<Sprite> _x;",
    "std::vector<RefPtr<Sprite>> _x;",
    "std::map<int, std::pair<WeakRef<Sprite>, unsigned>> _tiles;",
    "Vector<Sprite*> _retained;",
    "Texture* _x = nullptr;",
    "std::vector<Texture*> _x;",
    "std::function<void(Node*)> _callback;",
    "Sprite _byValue;",
    "Node* get() const;",
    "static Node* create();",
    "void set(Node* node) { Node* local = node; (void)local; }",
    "void run() { struct Local { Node* node; }; Local l{nullptr}; (void)l; }",
    "using NodePointer = Node*;",
    "std::shared_ptr<Files> _x;",
    "std::weak_ptr<Files> _x;",
    "std::function<void(Files*)> _x;",
    "Files* current() const;",
    "Settings* _x = nullptr;",
]

# Singletons: one with a destroyInstance of its own, one that ends through
# the function passed as ENDS, one that never ends.
SINGLETONS = """
class Files {
public:
    static Files* getInstance();
    static void destroyInstance() {}
};
class Sounds {
public:
    static Sounds* getInstance();
    static void end() {}
};
class Settings {
public:
    static Settings* getInstance();
};
"""
ENDS = {"ge::Sounds": "ge::Sounds::end"}


def source(rows, prefix):
    body = "".join(f"struct {prefix}{i} {{\n    {row}\n}};\n" for i, row in enumerate(rows))
    return ('#include "core/Engine.h"\nnamespace ge {\nusing RawSprite = Sprite*;\n' + SINGLETONS + body + "}\n")


class CheckWeakMembers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.facts = ast_checks_testing.facts_of({
            "probe/Probe.cpp": source(REFUSED, "Refused") + source(ACCEPTED, "Accepted").split("\n", 1)[1]
            .replace("using RawSprite = Sprite*;\n", "").replace(SINGLETONS, ""),
        })
        cls.problems = check_weak_members.judge(cls.facts, allowed={}, ends=ENDS)

    def verdict(self, prefix, index):
        return [p for p in self.problems if f"ge::{prefix}{index}::" in p]

    def test_every_spelling_of_a_raw_member_is_refused(self):
        for index, row in enumerate(REFUSED):
            with self.subTest(row=row):
                self.assertTrue(self.verdict("Refused", index), self.problems)

    def test_holders_signatures_functions_locals_and_other_types_pass(self):
        for index, row in enumerate(ACCEPTED):
            with self.subTest(row=row):
                self.assertEqual(self.verdict("Accepted", index), [])

    def test_both_declarators_and_the_real_line_are_named(self):
        found = self.verdict("Refused", REFUSED.index("int _n = 0; Node* _a = nullptr, *_b = nullptr;"))
        self.assertEqual(len(found), 2, found)
        self.assertIn("frameworks/engine/probe/Probe.cpp:", found[0])

    def test_an_allowed_member_passes_only_in_its_own_file_and_a_stale_one_fails(self):
        tiles = f"Refused{REFUSED.index('std::map<int, std::pair<Sprite*, unsigned>> _tiles;')}::_tiles"
        allowed = {"frameworks/engine/probe/Probe.cpp": {"_tiles": "why"},
                   "frameworks/engine/probe/Other.h": {"_x": "why"},
                   "frameworks/engine/probe/Gone.h": {"_gone": "why"}}
        problems = check_weak_members.judge(self.facts, allowed=allowed, ends=ENDS)
        self.assertFalse([p for p in problems if tiles in p])
        self.assertTrue([p for p in problems if "Refused0::_x" in p])
        self.assertIn("frameworks/engine/probe/Gone.h: allowed to use member _gone but does not: narrow the list",
                      problems)

    def test_a_singleton_member_is_told_how_to_hold_it_and_a_stale_ending_function_fails(self):
        found = self.verdict("Refused", REFUSED.index("Files* _x = nullptr;"))
        self.assertEqual(len(found), 1, found)
        self.assertIn("keeps the singleton ge::Files", found[0])
        self.assertIn("FileUtils::holdInstance", found[0])
        problems = check_weak_members.judge(self.facts, allowed={}, ends={"ge::Gone": "ge::Gone::end"})
        self.assertIn("ge::Gone: listed as ending through ge::Gone::end, which the engine does not define: "
                      "narrow ENDS", problems)
        # Without its ending function listed, a singleton with no destroyInstance is not judged.
        self.assertFalse([p for p in problems if f"Refused{REFUSED.index('Sounds* _x = nullptr;')}::" in p])


if __name__ == "__main__":
    ast_checks_testing.tool()
    unittest.main()
