#!/usr/bin/env python3
"""Tests of the input-hold check (tools/check_input_holds.py) on the
compiler's facts of made-up sources: switching an event dispatcher on or
off by any spelling (a member, a local, a reference, a lambda, a getter) is
refused; holding input, a listener's own switch and reading the flag pass;
an allowed function passes and a stale allowance fails.

    tools/check_input_holds_test.py [path of ge-ast-facts]
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ast_checks_testing  # noqa: E402
import check_input_holds  # noqa: E402

# Each row is the body of a member function of a Probe.
REFUSED = [
    "_dispatcher->setEnabled(false);",
    "_dispatcher->setEnabled(true);",
    "EventDispatcher* d = _dispatcher; d->setEnabled(false);",
    "EventDispatcher& d = *_dispatcher; d.setEnabled(false);",
    "dispatcher()->setEnabled(false);",
    "auto off = [this] { _dispatcher->setEnabled(false); }; off();",
    "_dispatcher->EventDispatcher::setEnabled(false);",
]

ACCEPTED = [
    "_dispatcher->holdInput();",
    "_dispatcher->releaseInput();",
    "_listener->setEnabled(false);",
    "if (_dispatcher->isEnabled()) _dispatcher->holdInput();",
]

SOURCE = """
#include "core/Engine.h"
namespace ge {
class EventListener : public Ref {
public:
    void setEnabled(bool enabled) { _enabled = enabled; }
private:
    bool _enabled = true;
};
class EventDispatcher : public Ref {
public:
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    void holdInput() { ++_holds; }
    void releaseInput() { --_holds; }
private:
    bool _enabled = false;
    int _holds = 0;
};
%(classes)s
}
"""

CLASS = """
class %(name)s : public Node {
public:
%(methods)s
    EventDispatcher* dispatcher() const { return _dispatcher; }
private:
    EventDispatcher* _dispatcher = nullptr;
    EventListener* _listener = nullptr;
};
"""


def probe(name, rows):
    methods = "".join(f"    void case{i}() {{ {row} }}\n" for i, row in enumerate(rows))
    return CLASS % {"name": name, "methods": methods}


class CheckInputHolds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        classes = (probe("Refused", REFUSED) + probe("Accepted", ACCEPTED) +
                   probe("Director", ["_dispatcher->setEnabled(true);"]))
        cls.facts = ast_checks_testing.facts_of({"probe/Probe.cpp": SOURCE % {"classes": classes}})

    def refused(self, allowed):
        return check_input_holds.judge(self.facts, allowed=allowed)

    def test_every_spelling_of_a_switch_is_refused(self):
        problems = "\n".join(self.refused({"ge::Director::case0": "why"}))
        for index, row in enumerate(REFUSED):
            with self.subTest(row=row):
                self.assertIn(f"ge::Refused::case{index}", problems)

    def test_holding_input_and_other_switches_pass(self):
        problems = "\n".join(self.refused({"ge::Director::case0": "why"}))
        self.assertNotIn("ge::Accepted::", problems)

    def test_an_allowed_function_passes_and_a_stale_allowance_fails(self):
        problems = self.refused({"ge::Director::case0": "why", "ge::Director::gone": "why"})
        self.assertFalse([p for p in problems if "ge::Director::case0 switches" in p], problems)
        self.assertIn("ge::Director::gone: allowed to switch the event dispatcher but does not: narrow the list",
                      problems)
        self.assertTrue([p for p in self.refused({}) if "ge::Director::case0 switches" in p])


if __name__ == "__main__":
    ast_checks_testing.tool()
    unittest.main()
