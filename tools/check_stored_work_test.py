#!/usr/bin/env python3
"""Tests of the stored-work check (tools/check_stored_work.py) on made-up
sources: every way of keeping a lambda that captures `this`, references or a
raw engine object without a hold is refused, held or immediate ones are not,
the functions that keep their callable and the engine object types are
derived from the code, and a stale allowance fails.

    tools/check_stored_work_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_stored_work  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

# What the lines below can call: the engine object types and the functions
# that keep (or only call) a callable, as the check derives them.
PRELUDE = """
namespace ge {
class Ref {};
class Node : public Ref {};
class Sprite final : public ge::Node {};
template <class T> class Holder : public Sprite {};
class Plain {};
using Task = std::function<void()>;
class Queue {
public:
    void post(Task task) { _tasks.push_back(std::move(task)); }
    void later(const std::function<void()>& f) { post(f); }
    void wrapped(std::function<void()> f) { _wrapped = [f] { f(); }; }
    void record(std::function<void()> f) { _entries.push_back(Entry{f, 1}); }
    void now(const std::function<void()>& f) { f(); }
    template <class F> void keepTemplated(F f) { _kept = f; f(); }
    template <class F> void callTemplated(F f) { int r = f(); }
    void count(const std::function<int()>& f) { int n = f ? f() : 0; }
private:
    std::vector<Task> _tasks;
    Task _wrapped, _kept;
    std::shared_ptr<bool> _alive;
};
}
"""

# Each line is put in a member function of a class derived from Ref.
REFUSED = [
    "_command.func = [this] { draw(); };",
    "_command.func = [this] { draw(); };\n    renderer->addCommand(&_command, nullptr);",
    "_command.func = [this] { draw(); };\n    renderer->addCommand(&_command);",
    "queue->post([this] { step(); });",
    "queue->post([=] { _count++; });",
    "queue->post([&] { step(); });",
    "int local = 0; queue->post([&local] { local++; });",
    "queue->later([this]() mutable { step(); });",
    "queue->wrapped([this] { step(); });",
    "queue->record([this] { step(); });",
    "queue->keepTemplated([this] { step(); });",
    "_onDone = [this] { step(); };",
    "listener->onTouchBegan = [this](Touch*, Event*) { return true; };",
    "_tasks.push_back([this] { step(); });",
    "_tasks.emplace_back([this]() -> int { return 1; });",
    "auto task = [this] { step(); }; queue->post(task);",
    "auto task = [this] { step(); }; queue->post(std::move(task));",
    "auto task = [this] { step(); }; _saved = task;",
    "Node* node = getParent(); queue->post([node] { node->cleanup(); });",
    "ge::Sprite* sprite = find(); queue->post([sprite] { use(sprite); });",
    "Holder<int>* h = find(); queue->post([h] { use(h); });",
    "auto* node = Node::create(); queue->post([node] { use(node); });",
    "auto node = static_cast<Sprite*>(p); queue->post([node] { use(node); });",
    "Node* node = getParent(); queue->post([n = node] { use(n); });",
    "queue->post([self = this] { self->step(); });",
    "RefPtr<Node> kept(getParent()); Node* other = find(); queue->post([kept, other] { use(other); });",
]

ACCEPTED = [
    "_command.func = [this] { draw(); };\n    renderer->addCommand(&_command, this);",
    "if (visible) {\n        _command.func = [this] { draw(); };\n    }\n    renderer->addCommand(&_command, this, queue);",
    "queue->post([self = RefPtr<Probe>(this)] { self->step(); });",
    "queue->post([self = ge::RefPtr<Probe>(this), this] { step(); });",
    "queue->post([self = WeakRef<Probe>(this)] { if (self) self->step(); });",
    "queue->post([weak = weak_from_this()] { if (auto s = weak.lock()) s->step(); });",
    "queue->post([this, alive = _alive] { if (*alive) step(); });",
    "queue->post([] { step(); });",
    "queue->post([id = _id] { use(id); });",
    "Plain* plain = get(); queue->post([plain] { use(plain); });",
    "Node* node = getParent(); queue->post([node = RefPtr<Node>(node)] { use(node); });",
    "Node* node = getParent(); queue->post([held = WeakRef<Node>(node), node] { if (held) use(node); });",
    "RefPtr<Node> kept(getParent()); queue->post([kept] { use(kept); });",
    "queue->now([this] { step(); });",
    "queue->callTemplated([this] { return 1; });",
    "queue->count([this] { return 1; });",
    "std::sort(a.begin(), a.end(), [this](int x, int y) { return less(x, y); });",
    "auto f = [this] { step(); }; f();",
    "auto f = [&] { step(); }; int value = f();",
    "_size = [&] { return 3; }();",
    "run([this] { step(); });",
    "auto f = [this](int i) { return i; }; _total = f(2);",
    "// queue->post([this] { step(); });",
    "log(\"queue->post([this] { step(); });\");",
    "int table[4]; table[0] = 1;",
    "[[maybe_unused]] int x = 0;",
]


def problems(line, path="frameworks/engine/scene/Probe.cpp", allowed=None):
    source = PRELUDE + "namespace ge {\nclass Probe : public Node {\n    void run() {\n        %s\n    }\n};\n}\n" % line
    code = check_stored_work.code_of(source)
    scanner = check_stored_work.Scanner([(path, code)])
    return check_stored_work.problems_in(path, source, set(), scanner, allowed or {})


class CheckStoredWork(unittest.TestCase):
    def test_every_way_of_keeping_unheld_work_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_held_immediate_and_plain_work_passes(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_engine_types_are_derived_through_every_base(self):
        code = check_stored_work.code_of(PRELUDE)
        types = check_stored_work.ref_types([("a.h", code)])
        self.assertTrue({"Ref", "Node", "Sprite", "Holder"} <= types, types)
        self.assertNotIn("Plain", types)
        self.assertNotIn("Queue", types)

    def test_keeping_functions_are_derived_through_their_callees(self):
        code = check_stored_work.code_of(PRELUDE)
        storing = check_stored_work.storing_functions([("a.h", code)], check_stored_work.callable_aliases([("a.h", code)]))
        self.assertTrue({"post", "later", "wrapped", "record", "keepTemplated"} <= storing, storing)
        self.assertFalse({"now", "callTemplated", "count"} & storing, storing)

    def test_the_report_names_the_line_and_where_the_work_is_kept(self):
        found = problems("_onDone = [this] { step(); };")
        self.assertEqual(len(found), 1, found)
        self.assertIn("Probe.cpp:", found[0])
        self.assertIn("member _onDone captures this", found[0])

    def test_an_allowance_covers_only_its_own_file_and_place(self):
        allowed = {"frameworks/engine/scene/Probe.cpp": {"_onDone": "why"}}
        self.assertEqual(problems("_onDone = [this] { step(); };", allowed=allowed), [])
        self.assertTrue(problems("_onOther = [this] { step(); };", allowed=allowed))
        self.assertTrue(problems("_onDone = [this] { step(); };", path="frameworks/engine/scene/Other.cpp",
                                 allowed=allowed))

    def test_every_allowance_gives_its_reason(self):
        for table in (check_stored_work.ALLOWED,):
            for path, sinks in table.items():
                for sink, why in sinks.items():
                    with self.subTest(path=path, sink=sink):
                        self.assertGreater(len(why.strip()), 20)

    def test_a_tree_with_a_stale_allowance_fails(self):
        path = next(iter(check_stored_work.ALLOWED))
        result = run_check_on_tree(os.path.join(HERE, "check_stored_work.py"),
                                   {path: "namespace ge { void f() {} }\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(path + ": allowed to keep work by", result.stdout)
        self.assertIn("but does not: narrow the list", result.stdout)

    def test_a_tree_of_held_work_passes_except_for_stale_allowances(self):
        files = {"frameworks/engine/core/Q.h": PRELUDE,
                 "frameworks/engine/scene/P.cpp": "namespace ge { void Probe::run() { "
                                                  "queue->post([self = RefPtr<Probe>(this)] { self->step(); }); } }\n"}
        result = run_check_on_tree(os.path.join(HERE, "check_stored_work.py"), files)
        self.assertNotIn("scene/P.cpp", result.stdout)


if __name__ == "__main__":
    unittest.main()
