#!/usr/bin/env python3
"""Tests of the referrer check (tools/check_referrers.py) on made-up
sources: a "Referer" header written by hand and libcurl's referrer options
are refused, the rule's own helper and look-alikes pass, a tree with a
planted header fails, and the web view fails it once it sends the leaving
address itself.

    tools/check_referrers_test.py
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import check_referrers  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    'follow.headers.emplace_back("Referer", request.url);',
    'headers.push_back({"referer", page});',
    'slist = curl_slist_append(slist, ("Referer: " + url).c_str());',
    'const char* kName = "REFERER";',
    'curl_easy_setopt(curl, CURLOPT_REFERER, url.c_str());',
    'curl_easy_setopt(curl, CURLOPT_AUTOREFERER, 1L);',
]

ACCEPTED = [
    '// the "Referer" header comes from the address rule',
    'if (auto referrer = web::referrerHeader(request.url, next)) follow.headers.push_back(*referrer);',
    'const char* kName = "Referrer-Policy-less";',
    'std::string referer = pageReferer();',
    'log("the refererless page");',
]


def problems(line):
    return check_referrers.problems_in("platform/views/Probe.cpp", line + "\n")


class CheckReferrers(unittest.TestCase):
    def test_headers_by_hand_and_curls_options_are_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_the_rules_helper_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_tree_with_a_planted_header_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_referrers.py"), {
            "sdk/channel/pay/Page.cpp": 'void f(URLRequest& r, const std::string& page) {\n'
                                        '    r.headers.emplace_back("Referer", page);\n}\n',
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("sdk/channel/pay/Page.cpp:2:", result.stdout)

    def test_the_source_tree_passes_and_the_old_web_view_does_not(self):
        tree = subprocess.run([sys.executable, os.path.join(HERE, "check_referrers.py"), ROOT],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(tree.returncode, 0, tree.stdout)
        relative = "platform/views/WebNavigation.cpp"
        with open(os.path.join(ROOT, relative), encoding="utf-8") as handle:
            text = handle.read()
        self.assertIn("web::referrerHeader(request.url, next)", text)
        old = text.replace("if (auto referrer = web::referrerHeader(request.url, next)) "
                           "follow.headers.push_back(std::move(*referrer));",
                           'follow.headers.emplace_back("Referer", request.url);')
        self.assertNotEqual(old, text)
        result = run_check_on_tree(os.path.join(HERE, "check_referrers.py"), {relative: old})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(relative + ":", result.stdout)


if __name__ == "__main__":
    unittest.main()
