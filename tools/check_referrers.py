#!/usr/bin/env python3
"""Every "Referer" header in engine code comes from the address rule
(platform/foundation/WebAddress.h, platform::web::referrerHeader), which
tells the next page the leaving page's origin and never its path or query
(a payment page's user name, order number and signature), and nothing from
https to plain http.

In engine code (frameworks, platform, sdk), a string literal naming the
header ("Referer", any case, "Referer: ..." too) is refused outside the
files listed below, and so are libcurl's own referrer options, which would
send an address as it stands or pass it on along redirects. Comments do
not count. Exits 1 when anything is reported.

    check_referrers.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")

HEADER = re.compile(r'"(?:[^"\\\n]|\\.)*?\b(referer)\b(?:[^"\\\n]|\\.)*"', re.IGNORECASE)
CURL_OPTIONS = re.compile(r"\b(CURLOPT_(?:AUTO)?REFERER)\b")

# path -> (kinds, why)
ALLOWED = {
    "platform/foundation/WebAddress.cpp": ({"Referer"}, "the rule itself"),
    "platform/foundation/URLSession.cpp": (
        {"Referer"}, "a redirect's target is told the referrer again through the rule"),
    "sdk/channel/pay/KSWebPayVC.cpp": (
        {"Referer"}, "the WeChat payment page's first load names the platform's web domain, a fixed text"),
}


def problems_in(path, text, used=None):
    found = []
    with_strings = blank_comments_and_strings(text, keep_strings=True)
    for match in HEADER.finditer(with_strings):
        if used is not None:
            used.add((path, "Referer"))
        if "Referer" in ALLOWED.get(path, (set(), ""))[0]:
            continue
        found.append(f"{path}:{line_of(with_strings, match.start())}: a \"Referer\" header set by hand: "
                     "take it from platform::web::referrerHeader")
    code = blank_comments_and_strings(text)
    for match in CURL_OPTIONS.finditer(code):
        found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}: libcurl would send the address "
                     "as it stands; set the header from platform::web::referrerHeader")
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "referrers: {} header(s) around the address rule")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
