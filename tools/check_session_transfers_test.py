#!/usr/bin/env python3
"""Tests of the transfer check (tools/check_session_transfers.py) on
made-up sources: a transfer started outside the session client and
libcurl's own redirect following are refused, the session client without
the transport rule is refused, and look-alikes pass.

    tools/check_session_transfers_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_session_transfers  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    "CURL* curl = curl_easy_init();",
    "CURLcode code = curl_easy_perform (handle);",
    "CURLM* multi = curl_multi_init();",
    "curl_multi_perform(multi, &running);",
    "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);",
    "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow);",
    "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L | 1L);",
    "const CURLoption option = CURLOPT_FOLLOWLOCATION;",
]

ACCEPTED = [
    "// curl_easy_perform follows CURLOPT_FOLLOWLOCATION",
    "const char* why = \"curl_easy_init failed\";",
    "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);",
    "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION , 0 );",
    "platform::URLSession::dataTask(request, done);",
    "bool my_curl_easy_init_done = false;",
]


def problems(line):
    return check_session_transfers.problems_in("sdk/channel/net/Probe.cpp", line + "\n")


class CheckSessionTransfers(unittest.TestCase):
    def test_every_way_round_the_session_client_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_the_session_client_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_the_session_client_must_ask_the_rule(self):
        without = "void perform() {\n    CURL* c = curl_easy_init();\n    curl_easy_perform(c);\n}\n"
        self.assertTrue(check_session_transfers.problems_in(check_session_transfers.SESSION, without))
        asked = "void perform() {\n    if (!web::transportRefusal(url).empty()) return;\n" \
                "    CURL* c = curl_easy_init();\n    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);\n" \
                "    curl_easy_perform(c);\n}\n"
        self.assertEqual(check_session_transfers.problems_in(check_session_transfers.SESSION, asked), [])
        following = asked.replace("curl_easy_perform(c);", "curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);")
        self.assertTrue(check_session_transfers.problems_in(check_session_transfers.SESSION, following))

    def test_engine_transfers_follow_redirects_only_through_the_rule(self):
        engine = "frameworks/engine/network/Fetcher.cpp"
        for line in ("curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);",
                     "_curl.set(CURLOPT_FOLLOWLOCATION, follow);"):
            self.assertTrue(check_session_transfers.problems_in(engine, line + "\n"), line)
        for line in ("CURL* curl = curl_easy_init(); configureSafeTransfer(curl);",
                     "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);"):
            self.assertEqual(check_session_transfers.problems_in(engine, line + "\n"), [], line)
        helper = "curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);\n"
        self.assertEqual(check_session_transfers.problems_in(check_session_transfers.DOWNLOAD_REDIRECTS, helper), [])
        client = check_session_transfers.HTTP_CLIENT
        self.assertTrue(check_session_transfers.problems_in(client, "void perform() { run(); }\n"))
        self.assertEqual(check_session_transfers.problems_in(
            client, "void perform() { next = platform::redirectedRequest(r, code, to, &why); }\n"), [])

    def test_every_easy_handle_leaves_a_look_up_behind_when_stopped(self):
        engine = "frameworks/engine/platform-linux/Page.cpp"
        for text in ("CURL* c = curl_easy_init();\n",
                     "CURL* c = curl_easy_init();\ncurl_easy_setopt(c, CURLOPT_QUICK_EXIT, 0L);\n",
                     "CURL* c = curl_easy_init(); // configureSafeTransfer(c);\n"):
            self.assertTrue(check_session_transfers.problems_in(engine, text), text)
        for text in ("CURL* c = curl_easy_init();\ncurl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);\n",
                     "CURL* c = curl_easy_init();\nok = network::configureSafeTransfer(c);\n"):
            self.assertEqual(check_session_transfers.problems_in(engine, text), [], text)
        session = "void perform() {\n    web::transportRefusal(u);\n    CURL* c = curl_easy_init();\n}\n"
        self.assertTrue(check_session_transfers.problems_in(check_session_transfers.SESSION, session))
        self.assertEqual(check_session_transfers.problems_in(
            check_session_transfers.FORWARDER, "CURL* curl_easy_init() { return nullptr; }\n"), [])

    def test_a_tree_going_round_it_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_session_transfers.py"), {
            "platform/foundation/URLSession.cpp": "void perform() {\n    web::transportRefusal(u);\n"
                                                  "    curl_easy_perform(curl_easy_init());\n"
                                                  "    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);\n}\n",
            "platform/foundation/CurlLibrary.cpp": "CURL* curl_easy_init() { return nullptr; }\n",
            "sdk/operations/pay/Verify.cpp": "void verify() {\n    CURL* c = curl_easy_init();\n"
                                             "    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);\n}\n",
            "frameworks/engine/network/CurlSupport.cpp": "void f(CURL* c) {\n"
                                                         "    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);\n}\n",
            "frameworks/engine/network/Get.cpp": "void get(CURL* c) {\n"
                                                 "    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);\n}\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("sdk/operations/pay/Verify.cpp:2: curl_easy_init", result.stdout)
        self.assertIn("sdk/operations/pay/Verify.cpp:3: CURLOPT_FOLLOWLOCATION", result.stdout)
        self.assertIn("frameworks/engine/network/Get.cpp:2: CURLOPT_FOLLOWLOCATION", result.stdout)
        self.assertNotIn("CurlSupport.cpp", result.stdout)


if __name__ == "__main__":
    unittest.main()
