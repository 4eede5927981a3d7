#!/usr/bin/env python3
"""Every transfer of the SDKs and the platform layer goes through the
session client (platform/foundation/URLSession.cpp), which puts every
address it connects to, each redirect's included, to the transport rule
(platform::web::transportRefusal) before sending anything.

In platform and sdk: starting a libcurl transfer (curl_easy_init,
curl_easy_perform, curl_multi_init, curl_multi_perform) is refused outside
the session client and the library's forwarder; CURLOPT_FOLLOWLOCATION is
refused anywhere unless it is switched off (", 0L)"), since libcurl would
follow a redirect without the rule; and the session client must ask the
rule. Comments and literals do not count. Exits 1 when anything is
reported.

    check_session_transfers.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("platform", "sdk")

SESSION = "platform/foundation/URLSession.cpp"

TRANSFER = re.compile(r"\b(curl_easy_init|curl_easy_perform|curl_multi_init|curl_multi_perform)\s*\(")
FOLLOW = re.compile(r"\bCURLOPT_FOLLOWLOCATION\b(?!\s*,\s*0L?\s*\))")
RULE = re.compile(r"\btransportRefusal\s*\(")

# path -> (kinds, why)
ALLOWED = {
    SESSION: ({"transfer"}, "the session client: each address it connects to passes the transport rule first"),
    "platform/foundation/CurlLibrary.cpp": ({"transfer"}, "defines the curl functions, forwarding to the library"),
}


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    found = []
    kinds = ALLOWED.get(path, (set(), ""))[0]
    for match in TRANSFER.finditer(code):
        if used is not None:
            used.add((path, "transfer"))
        if "transfer" not in kinds:
            found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}: send requests through "
                         "platform::URLSession, which checks every address with the transport rule")
    for match in FOLLOW.finditer(code):
        found.append(f"{path}:{line_of(code, match.start())}: CURLOPT_FOLLOWLOCATION: libcurl follows redirects "
                     "without the transport rule; leave it off (0L) and let URLSession follow them")
    if path == SESSION and TRANSFER.search(code) and not RULE.search(code):
        found.append(f"{path}: the session client starts transfers without asking web::transportRefusal")
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "transfers: {} way(s) round the session client's transport rule")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
