#!/usr/bin/env python3
"""Every transfer of the SDKs and the platform layer goes through the
session client (platform/foundation/URLSession.cpp), which puts every
address it connects to, each redirect's included, to the transport rule
(platform::web::transportRefusal) before sending anything. Redirects are
judged by one rule (platform::redirectedRequest): the session client and
the engine's HTTP client follow them hop by hop through it.

In platform and sdk: starting a libcurl transfer (curl_easy_init,
curl_easy_perform, curl_multi_init, curl_multi_perform) is refused outside
the session client and the library's forwarder; CURLOPT_FOLLOWLOCATION is
refused anywhere unless it is switched off (", 0L)"), since libcurl would
follow a redirect without the rule; and the session client must ask the
rule. In frameworks/engine: CURLOPT_FOLLOWLOCATION is refused the same way
outside the one helper for downloads that carry nothing of their caller's
(network/CurlSupport.cpp, never from https to plain http), and the HTTP
client must follow through the redirect rule. In every folder, a file that
makes an easy handle (curl_easy_init) sets CURLOPT_QUICK_EXIT to 1 on it, or
sets it up through network::configureSafeTransfer, which does: a transfer
stopped while its host is looked up (a quit, a closed view) then leaves
libcurl's resolver thread to end on its own instead of waiting for the name
servers. Comments and literals do not count. Exits 1 when anything is
reported.

    check_session_transfers.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("platform", "sdk", "frameworks/engine")
# Where starting a transfer is refused (the engine's clients start their own).
SESSION_FOLDERS = ("platform/", "sdk/")

SESSION = "platform/foundation/URLSession.cpp"
HTTP_CLIENT = "frameworks/engine/network/HttpClient.cpp"
DOWNLOAD_REDIRECTS = "frameworks/engine/network/CurlSupport.cpp"

TRANSFER = re.compile(r"\b(curl_easy_init|curl_easy_perform|curl_multi_init|curl_multi_perform)\s*\(")
FOLLOW = re.compile(r"\bCURLOPT_FOLLOWLOCATION\b(?!\s*,\s*0L?\s*\))")
RULE = re.compile(r"\btransportRefusal\s*\(")
REDIRECT_RULE = re.compile(r"\bredirectedRequest\s*\(")
EASY_INIT = re.compile(r"\bcurl_easy_init\s*\(")
QUICK_EXIT = re.compile(r"\bCURLOPT_QUICK_EXIT\s*,\s*1L?\s*\)|\bconfigureSafeTransfer\s*\(")
FORWARDER = "platform/foundation/CurlLibrary.cpp"

# path -> (kinds, why)
ALLOWED = {
    SESSION: ({"transfer"}, "the session client: each address it connects to passes the transport rule first"),
    "platform/foundation/CurlLibrary.cpp": ({"transfer"}, "defines the curl functions, forwarding to the library"),
    DOWNLOAD_REDIRECTS: ({"follow"}, "downloads without caller headers, body or credentials: at most the given "
                                     "hops, https never to plain http"),
}


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    found = []
    kinds = ALLOWED.get(path, (set(), ""))[0]
    for match in TRANSFER.finditer(code) if path.startswith(SESSION_FOLDERS) else ():
        if used is not None:
            used.add((path, "transfer"))
        if "transfer" not in kinds:
            found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}: send requests through "
                         "platform::URLSession, which checks every address with the transport rule")
    for match in FOLLOW.finditer(code):
        if used is not None:
            used.add((path, "follow"))
        if "follow" in kinds:
            continue
        found.append(f"{path}:{line_of(code, match.start())}: CURLOPT_FOLLOWLOCATION: libcurl follows redirects "
                     "without the redirect rule; leave it off (0L) and follow them through "
                     "platform::redirectedRequest (or network::followDownloadRedirects for a bare download)")
    easy = EASY_INIT.search(code)
    if easy and path != FORWARDER and not QUICK_EXIT.search(code):
        found.append(f"{path}:{line_of(code, easy.start())}: curl_easy_init without CURLOPT_QUICK_EXIT: a transfer "
                     "stopped during its host's look-up would wait for the name servers; set it up through "
                     "network::configureSafeTransfer (or set CURLOPT_QUICK_EXIT to 1L)")
    if path == SESSION and TRANSFER.search(code) and not RULE.search(code):
        found.append(f"{path}: the session client starts transfers without asking web::transportRefusal")
    if path == HTTP_CLIENT and not REDIRECT_RULE.search(code):
        found.append(f"{path}: the HTTP client follows redirects without platform::redirectedRequest")
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "transfers: {} way(s) round the session client's transport rule")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
