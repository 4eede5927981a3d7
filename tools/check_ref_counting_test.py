#!/usr/bin/env python3
"""Tests of the reference-counting check (tools/check_ref_counting.py) on
made-up sources: every spelling of a count kept by hand is refused, look-
alikes and declarations are not, and a stale allowance fails.

    tools/check_ref_counting_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_ref_counting  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    "x->retain();",
    "x -> release ();",
    "(*x).retain();",
    "x.release();",
    "/* held by hand */ x->autorelease();",
    "/* a */ x /* b */ -> /* c */ release /* d */ ( /* e */ );",
    "x->Ref::release();",
    "x->ge::Ref::retain();",
    "if (x) { x->retain(); }",
    "retain();",
    "this->release();",
    "Ref::release();",
    "return autorelease();",
    "auto drop = &ge::Ref::release;",
    "std::for_each(a, b, std::mem_fn(&Ref::retain));",
    "items[i]->release();",
    "get()->retain();",
    "#define HOLD(x) (x)->retain()",
]

ACCEPTED = [
    "// x->retain(); in a comment",
    'const char* text = "x->release()";',
    "void retain();",
    "Ref* autorelease();",
    "void Ref::release() {}",
    "context->release(display);",
    "AudioDevice::release();",
    "holder.reset(x);",
    "int releaseCount = 0;",
    "x->retainCount();",
]


def problems(line, path="frameworks/engine/scene/Probe.cpp"):
    return check_ref_counting.problems_in(path, "void probe() {\n    %s\n}\n" % line)


class CheckRefCounting(unittest.TestCase):
    def test_every_spelling_of_a_count_by_hand_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_look_alikes_and_declarations_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_unique_ptrs_release_is_not_a_count(self):
        source = ("std::set<int>* f() {\n    auto chars = std::make_unique<std::set<int>>();\n"
                  "    return chars.release();\n}\n"
                  "void g(std::unique_ptr<Job> job) { run(job.release()); }\n")
        self.assertEqual(check_ref_counting.problems_in("sdk/Probe.cpp", source), [])
        # The same name not declared so is a count.
        self.assertTrue(check_ref_counting.problems_in("sdk/Probe.cpp", "void f(Node& chars) { chars.release(); }"))

    def test_the_line_reported_is_the_calls(self):
        source = "#include <a>\n\n#include <b>\n\nvoid f() { x->retain(); }\n"
        self.assertIn(":5:", check_ref_counting.problems_in("sdk/Probe.cpp", source)[0])

    def test_an_allowed_file_keeps_only_its_own_kinds(self):
        allowed = "frameworks/engine/core/Ref.h"
        self.assertEqual(check_ref_counting.problems_in(allowed, "void f() { x->autorelease(); }"), [])
        self.assertTrue(check_ref_counting.problems_in(allowed, "void f() { x->retain(); }"))

    def test_a_tree_with_a_stale_allowance_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_ref_counting.py"),
                                   {"frameworks/engine/core/Holder.cpp": "void f() { ge::RefPtr<Node> node = make(); }\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("core/RefPtr.h: allowed to use release() but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
