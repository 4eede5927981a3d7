#!/usr/bin/env python3
"""Tests of the logged-address check (tools/check_logged_urls.py) on made-up
sources: an address logged as it stands is refused in every spelling, the
loggable form and look-alikes pass, and a tree with a raw address fails.

    tools/check_logged_urls_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_logged_urls  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    'log("XMLHttpRequest: %s failed: %s", _url.c_str(), error);',
    'ge::log("succeed downloading package %s", job.packageUrl.c_str());',
    'log ("%s", request->getUrl().c_str());',
    'ge::log("%s %s",\n    network::loggableURL(a).c_str(),\n    versionFileURL.c_str());',
    'log("%s", (loggableURL(a) + uri).c_str());',
]

ACCEPTED = [
    'log("XMLHttpRequest: %s failed", network::loggableURL(_url).c_str());',
    'ge::log("%s", loggableURL(job.packageUrl).c_str());',
    '// log("%s", _url.c_str());',
    'log("the url %s", "fixed");',
    'ge::log("[WebSocket::init] _host: %s", _host.c_str());',
    'catalog(_url);',
    'changelog(url);',
]


def problems(line):
    return check_logged_urls.problems_in("frameworks/engine/network/Probe.cpp", line + "\n")


class CheckLoggedUrls(unittest.TestCase):
    def test_raw_addresses_in_log_calls_are_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_loggable_addresses_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_tree_logging_a_raw_address_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_logged_urls.py"), {
            "frameworks/engine/network/Fine.cpp": 'void f() { ge::log("%s", loggableURL(url).c_str()); }\n',
            "frameworks/engine/scripting/Raw.cpp": 'void f() {\n    log("%s", url.c_str());\n}\n',
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("frameworks/engine/scripting/Raw.cpp:2: url", result.stdout)
        self.assertNotIn("Fine.cpp", result.stdout)


if __name__ == "__main__":
    unittest.main()
