#!/usr/bin/env python3
"""Regular expressions in engine code go through the bounded matcher
(frameworks/engine/core/NamePattern.h, RE2 underneath): std::regex recurses
once per character of the text and backtracks without limit, so a long
name or a pattern such as "(a*)*b" from a script or a content file ran
out of stack or time.

In engine code (frameworks, platform, sdk), `#include <regex>`, the
std::regex types and the regex_match / regex_search / regex_replace calls
are refused, as are the C library's regcomp and regexec. Comments and
literals do not count. Exits 1 when anything is reported.

    check_regex_use.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")

USES = [
    re.compile(r"#\s*include\s*<\s*(regex)\s*>"),
    re.compile(r"\b(w?regex|basic_regex|regex_match|regex_search|regex_replace|regex_iterator|sregex_iterator)\b"),
    re.compile(r"\b(regcomp|regexec)\s*\("),
]

# path -> (kinds, why): none.
ALLOWED = {}


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    found = []
    for pattern in USES:
        for match in pattern.finditer(code):
            found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)}: match through "
                         "core/NamePattern.h, whose time and stack are bounded")
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "regular expressions: {} use(s) outside the bounded matcher")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
