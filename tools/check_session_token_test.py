#!/usr/bin/env python3
"""Tests of the session-token check (tools/check_session_token.py) on
made-up sources: every way a screen could read a token itself is refused,
look-alikes are not, an allowed file keeps only its own kinds, and a stale
allowance fails.

    tools/check_session_token_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_session_token  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    'parameters["token"] = PreservationData::loadNSStringValueWithKey("TKToken");',
    'PreservationData::saveNSStringValueWith(member(data, "token"), "TKToken");',
    'const ge::Value token = PreservationData::loadNSStringValueWithKey("token");',
    'PreservationData::removeNSStringValueWithKey(\n        "token");',
    'platform::UserDefaults::standard().objectForKey("TKToken");',
    'constexpr const char* kKey = "TKToken";',
    'if (account && account->chl_token) parameters["token"] = *account->chl_token;',
    'parameters["token"] = outModel -> chl_token.value_or("");',
    '{"token", ge::Value(session->loginToken.value_or(""))},',
    'putText(parameters, "token", ShareVale::sharedInstance()->loginToken);',
    'auto& held = session()->loginToken;',
]

ACCEPTED = [
    '// PreservationData::loadNSStringValueWithKey("TKToken") in a comment',
    '/* session->loginToken */ int x = 0;',
    'facade_values::copyMember(userInfo, "token", data, "token");',
    'PreservationData::saveNSStringValueWith(member(data, "uid"), "uid");',
    'const std::string token = session_token::current();',
    'session_token::loggedIn(text(member(data, "token")));',
    'record.chl_tokens = 1;',
    'int loginTokens = 0;',
    'const char* help = "chl_token and loginToken are read by the writers";',
]


def problems(line, path="sdk/operations/pay/Probe.cpp"):
    return check_session_token.problems_in(path, "void probe() {\n    %s\n}\n" % line)


class CheckSessionToken(unittest.TestCase):
    def test_every_way_round_the_writer_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_an_allowed_file_keeps_only_its_own_kinds(self):
        record = "sdk/operations/core/UserInfoModel.cpp"
        self.assertEqual(problems("model.chl_token = text;", record), [])
        self.assertTrue(problems('PreservationData::loadNSStringValueWithKey("TKToken");', record))
        self.assertEqual(problems('PreservationData::removeNSStringValueWithKey("TKToken");',
                                  "sdk/operations/core/SessionToken.cpp"), [])
        self.assertTrue(problems("session->loginToken.reset();", "sdk/operations/core/SessionToken.cpp"))

    def test_the_glue_of_the_game_is_checked_too(self):
        result = run_check_on_tree(os.path.join(HERE, "check_session_token.py"), {
            "frameworks/runtime-src/Classes/sdk/Glue.cpp":
                'std::string t() { return PreservationData::loadNSStringValueWithKey("TKToken").asString(); }\n',
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("Classes/sdk/Glue.cpp:1: the stored session key used", result.stdout)

    def test_a_tree_with_a_stale_allowance_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_session_token.py"),
                                   {"sdk/operations/core/SessionToken.cpp": "std::string current() { return {}; }\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("SessionToken.cpp: allowed to use the stored session key but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
