#!/usr/bin/env python3
"""Tests of the logged-address check (tools/check_logged_urls.py) on made-up
sources: an address logged as it stands is refused in every spelling and
through every way to the log, the loggable form and look-alikes pass, and a
tree with a raw address fails wherever the address is logged: the folders
are found, not listed.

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
    'logWarning("ge: the page %s did not load", fetch->url.c_str());',
    'ge::logError("%s", _url.c_str());',
    'logDebug("%s", page.href.c_str());',
    'logAt(LogLevel::Info, "%s", url.c_str());',
    'sdk_log::debug("url==%s%s", SdkSettings::current().serverURL.c_str(), path.c_str());',
    'sdk_log::warning("%s", request.url.c_str());',
    'std::fprintf(stderr, "open %s\\n", options.openURL.c_str());',
    'printf("%s", url.c_str());',
    'std::cerr << "failed: " << url << std::endl;',
    'ge::log("ge: the URL given at launch was %s", controller.openURL(u) ? "taken" : "not");',
]

ACCEPTED = [
    'log("XMLHttpRequest: %s failed", network::loggableURL(_url).c_str());',
    'ge::log("%s", loggableURL(job.packageUrl).c_str());',
    '// log("%s", _url.c_str());',
    'log("the url %s", "fixed");',
    'ge::log("[WebSocket::init] _host: %s", _host.c_str());',
    'catalog(_url);',
    'changelog(url);',
    'sdk_log::debug("url==%s", ge::loggableURL(base + path).c_str());',
    'std::cerr << loggableURL(url) << std::endl;',
    'dialog(url);',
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

    def test_every_folder_that_logs_is_checked_without_a_list(self):
        raw = 'void f() {\n    log("%s", url.c_str());\n}\n'
        result = run_check_on_tree(os.path.join(HERE, "check_logged_urls.py"), {
            "frameworks/engine/platform-linux/Application.cpp": raw,
            "frameworks/engine/a-new-library/Raw.cpp": raw,
            "platform/views/ImageLoader.cpp": 'void f() { ge::log("%s", url.c_str()); }\n',
            "sdk/operations/core/Net.cpp": 'void f() { sdk_log::debug("%s", serverURL.c_str()); }\n',
            "frameworks/runtime-src/app-linux/main.cpp": 'int main() { std::fprintf(stderr, "%s", openURL); }\n',
            "tools/some-server/main.cpp": 'int main() { std::printf("%s", baseURL().c_str()); }\n',
            # Test code and build trees are not shipped.
            "tests/network/Probe.cpp": raw,
            "bench/Probe.cpp": raw,
            "build/CMakeCache.txt": "",
            "build/generated/Raw.cpp": raw,
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        for path in ("frameworks/engine/platform-linux/Application.cpp:2", "frameworks/engine/a-new-library/Raw.cpp:2",
                     "platform/views/ImageLoader.cpp:1", "sdk/operations/core/Net.cpp:1",
                     "frameworks/runtime-src/app-linux/main.cpp:1", "tools/some-server/main.cpp:1"):
            self.assertIn(path, result.stdout)
        for path in ("tests/", "bench/", "build/"):
            self.assertNotIn(path, result.stdout)
        self.assertIn("6 folders write to the log", result.stdout)

    def test_a_tree_that_logs_only_loggable_addresses_passes(self):
        result = run_check_on_tree(os.path.join(HERE, "check_logged_urls.py"), {
            "platform/views/ImageLoader.cpp": 'void f() { ge::log("%s", ge::loggableURL(url).c_str()); }\n',
        })
        self.assertEqual(result.returncode, 0, result.stdout)

if __name__ == "__main__":
    unittest.main()
