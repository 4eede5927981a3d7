#!/usr/bin/env python3
"""Tests of the regular-expression check (tools/check_regex_use.py) on
made-up sources: every way to std::regex or the C library's matcher is
refused, the bounded matcher and look-alikes pass, and a tree using one
fails.

    tools/check_regex_use_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_regex_use  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    "#include <regex>",
    "# include < regex >",
    "std::regex pattern(text);",
    "std :: wregex pattern(text);",
    "using Pattern = std::basic_regex<char>;",
    "bool ok = std::regex_match(name, pattern);",
    "regex_search(name, match, pattern);",
    "auto out = std::regex_replace(text, pattern, \"\");",
    "regcomp(&compiled, text, REG_EXTENDED);",
    "if (regexec(&compiled, name, 0, nullptr, 0) == 0) {}",
]

ACCEPTED = [
    "// std::regex recursed once per character",
    "const char* why = \"std::regex_match overflowed\";",
    "#include \"core/NamePattern.h\"",
    "auto pattern = NamePattern::compile(text, error);",
    "bool ok = pattern->matchesWhole(name);",
    "int regexCount = 0;",
]


def problems(line):
    return check_regex_use.problems_in("frameworks/engine/scene/Probe.cpp", line + "\n")


class CheckRegexUse(unittest.TestCase):
    def test_every_way_to_an_unbounded_matcher_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_the_bounded_matcher_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_tree_using_one_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_regex_use.py"), {
            "sdk/channel/core/Names.cpp": "#include <regex>\nbool f(const std::string& s) {\n"
                                          "    return std::regex_match(s, std::regex(\"a+\"));\n}\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("sdk/channel/core/Names.cpp:1: regex", result.stdout)
        self.assertIn("sdk/channel/core/Names.cpp:3: regex_match", result.stdout)


if __name__ == "__main__":
    unittest.main()
