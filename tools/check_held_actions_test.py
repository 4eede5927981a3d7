#!/usr/bin/env python3
"""Tests of the held-actions check (tools/check_held_actions.py) on made-up
sources: an action's held action set other than through holdInner, or run
other than through updateHeld and stepHeld, is refused, in a setter, a
creator's lambda or a class body; the project's own shape and members of
classes that are no actions pass.

    tools/check_held_actions_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_held_actions  # noqa: E402
from source_scan import run_check_on_tree  # noqa: E402

HEADER = ("frameworks/engine/actions/Held.h", """
class Action : public Ref {};
class FiniteTimeAction : public Action {};
class ActionInterval : public FiniteTimeAction {};
class Repeat : public ActionInterval {
    RefPtr<FiniteTimeAction> _innerAction;
};
class Sequence : public ActionInterval {
    RefPtr<FiniteTimeAction> _actions[2];
};
class Tinted : public Repeat {};
class Control : public Widget {
    RefPtr<Sequence> _action;
    Handler _innerAction = nullptr;
};
""")

GOOD = """
void Repeat::setInnerAction(FiniteTimeAction* action) { holdInner(_innerAction, action, "Repeat"); }
bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return holdInner(_actions[0], one, "Sequence") && holdInner(_actions[1], two, "Sequence");
}
bool Repeat::same(const Repeat* other) const { return _innerAction == other->_innerAction; }
void Control::setAction(Sequence* action) { _action = action; _innerAction = nullptr; }
// _innerAction = action; in a comment
void Sequence::update(float time) {
    if (!updateHeld(_actions[0].get(), time)) return;
    _actions[0]->stop();
}
void Repeat::step(float dt) {
    _innerAction->step(dt);
    if (!_innerAction->isDone() || stoppedInStep()) return;
}
void Control::update(float time) { _action->update(time); }
"""

REFUSED = [
    ("void Repeat::setInnerAction(FiniteTimeAction* action) {\n    if (action) _innerAction = action;\n}\n",
     "_innerAction changed directly in Repeat"),
    ("bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {\n"
     "    _actions[1] = two;\n    return true;\n}\n", "_actions changed directly in Sequence"),
    ("Repeat* Repeat::make(FiniteTimeAction* a) {\n"
     "    return createWith<Repeat>([a](Repeat* r) { r->_innerAction = a; return true; });\n}\n",
     "_innerAction changed directly in Repeat"),
    ("void Tinted::drop() { _innerAction.reset(); }\n", "_innerAction changed directly in Tinted"),
    ("void Sequence::update(float time) {\n    _actions[1]->update(time);\n}\n", "_actions run directly in Sequence"),
    ("void Tinted::step(float dt) { _innerAction.get()->step(dt); }\n", "_innerAction run directly in Tinted"),
]

PATH = "frameworks/engine/actions/Held.cpp"


class CheckHeldActions(unittest.TestCase):
    def test_the_engines_shape_passes(self):
        self.assertEqual(check_held_actions.problems_in([HEADER, (PATH, GOOD)]), [])

    def test_direct_changes_are_refused(self):
        for text, expected in REFUSED:
            with self.subTest(text=text):
                found = check_held_actions.problems_in([HEADER, (PATH, text)])
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_a_tree_with_a_direct_change_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_held_actions.py"), {
            HEADER[0]: HEADER[1],
            PATH: GOOD + REFUSED[0][0],
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(PATH + ":", result.stdout)
        self.assertIn("1 change(s)", result.stdout)


if __name__ == "__main__":
    unittest.main()
