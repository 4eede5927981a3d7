#!/usr/bin/env python3
"""Tests of the stored-work check (tools/check_stored_work.py) on the
compiler's facts of made-up sources: a callable kept past its call (in a
member, a container, a braced record pushed into one, a thread, a function
that keeps its parameter, through a named local) that captures `this` by any
spelling, a reference, or a raw pointer to a class derived from Ref is
refused; one run where it is made, one that holds what it captures, and a
render command's function queued with `this` as its owner pass; a stale
allowance fails.

    tools/check_stored_work_test.py [path of ge-ast-facts]
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ast_checks_testing  # noqa: E402
import check_stored_work  # noqa: E402

# Each row is the body of a member function of Probe (a Node).
REFUSED = [
    "_onExit = [=] { setVisible(false); };",
    "_onExit = [this] { setVisible(false); };",
    "_onExit = [&] { setVisible(false); };",
    "auto self = this; _onExit = [self] { self->setVisible(false); };",
    "auto p = getParent(); _onExit = [p] { p->setVisible(false); };",
    "_onExit = [s = static_cast<Node*>(this)] { s->setVisible(false); };",
    "_onExit = std::bind(&Sprite::removeFromParent, this);",
    "_onExit = std::bind(&Node::setVisible, getParent(), false);",
    "_tasks.push_back({[this] { setVisible(false); }, 1});",
    "Task task{[this] { setVisible(false); }, 2}; _tasks.push_back(task);",
    "std::thread([this] { setVisible(false); }).detach();",
    "std::thread(&Node::removeFromParent, this).detach();",
    "_scheduler->schedule([this](float) { setVisible(false); });",
    "keepForLater([this] { setVisible(false); });",
    "auto work = [this] { setVisible(false); }; _onExit = work;",
    "int count = 0; _onExit = [&count] { ++count; };",
    "Node* node = getParent(); _queue.push_back([node] { node->setVisible(false); });",
    "Node& node = *getParent(); _onExit = [&node] { node.setVisible(false); };",
    "_command.func = [this] { setVisible(false); };",
]

ACCEPTED = [
    "[this] { setVisible(false); }();",
    "std::function<void()> now = [this] { setVisible(false); }; now();",
    "std::vector<int> v{2, 1}; std::sort(v.begin(), v.end(), [this](int a, int b) { return a < b + tag(); });",
    "_onExit = [self = RefPtr<Node>(this)] { self->setVisible(false); };",
    "_onExit = [weak = WeakRef<Node>(this)] { if (weak) weak->setVisible(false); };",
    "_onExit = [this, hold = RefPtr<Node>(this)] { setVisible(false); };",
    "Node* node = getParent(); _onExit = [node, hold = RefPtr<Node>(node)] { node->setVisible(false); };",
    "_onExit = [alive = std::weak_ptr<int>(_alive), this] { if (!alive.expired()) setVisible(false); };",
    "_onExit = [] {};",
    "Texture* texture = nullptr; _onExit = [texture] { (void)texture; };",
    "_scheduler->runNow([this](float) { setVisible(false); });",
    "_command.func = [this] { setVisible(false); }; _renderer->addCommand(&_command, this);",
]

CLASS = """
#include <algorithm>
#include "core/Engine.h"
namespace ge {
std::vector<std::function<void()>>& pending();
// Keeps its callable through another function that keeps it.
void keepForLater(std::function<void()> work) { pending().push_back(std::move(work)); }
class %(name)s : public Node {
public:
%(methods)s
private:
    std::function<void()> _onExit;
    std::vector<Task> _tasks;
    std::vector<std::function<void()>> _queue;
    Scheduler* _scheduler = nullptr;
    Renderer* _renderer = nullptr;
    RenderCommand _command;
    std::shared_ptr<int> _alive;
};
}
"""


def source(name, rows):
    methods = "".join(f"    void case{i}() {{ {row} }}\n" for i, row in enumerate(rows))
    return CLASS % {"name": name, "methods": methods}


class CheckStoredWork(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.facts = ast_checks_testing.facts_of({"probe/Refused.cpp": source("Refused", REFUSED),
                                                 "probe/Accepted.cpp": source("Accepted", ACCEPTED)})
        cls.found = check_stored_work.findings(cls.facts)

    def cases(self, name):
        return {work["fn"].rsplit("::", 1)[1] for work, _, _ in self.found if work["fn"].startswith(f"ge::{name}::")}

    def test_every_spelling_of_a_kept_capture_without_a_hold_is_refused(self):
        refused = self.cases("Refused")
        for index, row in enumerate(REFUSED):
            with self.subTest(row=row):
                self.assertIn(f"case{index}", refused)

    def test_work_run_at_once_or_holding_what_it_captures_passes(self):
        accepted = self.cases("Accepted")
        for index, row in enumerate(ACCEPTED):
            with self.subTest(row=row):
                self.assertNotIn(f"case{index}", accepted)

    def test_a_function_that_keeps_its_callable_is_derived_from_its_body(self):
        kept, _ = check_stored_work.keeping_parameters(self.facts)
        names = {key[0].split("(")[0] for key in kept}
        self.assertIn("ge::keepForLater", names)
        self.assertIn("ge::Scheduler::schedule", names)
        self.assertNotIn("ge::Scheduler::runNow", names)

    def test_allowances_name_where_the_work_is_kept_and_a_stale_one_fails(self):
        allowed = {"frameworks/engine/probe/Refused.cpp": {"std::thread": "why"},
                   "frameworks/engine/probe/Gone.cpp": {"schedule": "why"}}
        problems = check_stored_work.judge(self.facts, allowed=allowed)
        self.assertFalse([p for p in problems if "kept by std::thread" in p], problems)
        self.assertTrue([p for p in problems if "kept by schedule" in p], problems)
        self.assertIn("frameworks/engine/probe/Gone.cpp: allowed to keep work by schedule but does not: "
                      "narrow the list", problems)


if __name__ == "__main__":
    ast_checks_testing.tool()
    unittest.main()
