#!/usr/bin/env python3
"""Account-scoped requests carry the session's token, set by the request
writer and read from nowhere else.

The operations SDK keeps the token under one stored key, written by every
login completion and cleared by the logout through
sdk/operations/core/SessionToken.h; its request writer
(TKNetWorkManager::mergedParameters) puts it into every account-scoped
request. The channel SDK keeps it in the session (ShareVale's `loginToken`),
put into every request but the credential exchanges by its transports
(ks_net::sessionScoped). A screen that read a token itself could send
another session's, or none; so in SDK code these are refused outside the
files in ALLOWED, each listed with the kinds it may use and why:

- the stored key ("TKToken"), or a stored "token", named;
- the account record's `chl_token` (the archived record keeps it for its
  file, not for requests);
- the channel session's `loginToken`.

Comments do not count; an allowance nothing uses any more fails too, so the
list only shrinks. Exits 1 when anything is reported.

    check_session_token.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("sdk", "frameworks/runtime-src/Classes")

STORED = "the stored session key"
RECORD = "the account record's token"
CHANNEL = "the channel session's token"

# (kind, pattern, searched with literals kept?)
USES = [
    (STORED, re.compile(r'"TKToken"'), True),
    (STORED, re.compile(r'\bPreservationData\s*::\s*\w+\s*\([^;]*?"token"'), True),
    (STORED, re.compile(r'\bUserDefaults\b[^;]*?"(?:TKToken|token)"'), True),
    (RECORD, re.compile(r"\bchl_token\b"), False),
    (CHANNEL, re.compile(r"\bloginToken\b"), False),
]

# file -> (kinds it may use, why).
ALLOWED = {
    "sdk/operations/core/SessionToken.cpp": ({STORED}, "the session's token itself: its one key"),
    "sdk/operations/core/UserInfoModel.h": ({RECORD}, "the account record's property"),
    "sdk/operations/core/UserInfoModel.cpp": ({RECORD}, "the account record's coding table"),
    "sdk/operations/account/SdkAccountScreen.cpp": ({RECORD}, "the login completion fills the record it archives"),
    "sdk/channel/core/ShareVale.h": ({CHANNEL}, "the session's member"),
    "sdk/channel/net/NetWorkManager.cpp": ({CHANNEL}, "the transports' writer, ks_net::sessionScoped"),
    "sdk/channel/net/KSLoginAPI.cpp": ({CHANNEL}, "the logins store it, the automatic login exchanges it for "
                                                  "a new one, the logout ends it"),
}

HINT = {
    STORED: "the session's token goes through session_token (operations/core/SessionToken.h)",
    RECORD: "requests get the session's token from the request writer, not from the account record",
    CHANNEL: "requests get the session's token from the transports (ks_net::sessionScoped)",
}


def problems_in(path, text, used=None):
    with_strings = blank_comments_and_strings(text, keep_strings=True)
    code = blank_comments_and_strings(text)
    allowed_kinds = ALLOWED.get(path, (set(), ""))[0]
    found = []
    for kind, pattern, keep_strings in USES:
        for match in pattern.finditer(with_strings if keep_strings else code):
            if used is not None:
                used.add((path, kind))
            problem = f"{path}:{line_of(code, match.start())}: {kind} used: {HINT[kind]}"
            if kind not in allowed_kinds and problem not in found:
                found.append(problem)
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "session token: {} use(s) outside its writers")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
