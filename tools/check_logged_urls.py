#!/usr/bin/env python3
"""Addresses reach the log only through network::loggableURL, which keeps
the scheme, host, port and path and drops user information, the query and
the fragment (where tokens, signatures and passwords travel).

In the network code (frameworks/engine/network) and the scripts' bindings
(frameworks/engine/scripting), a log call (log, ge::log) whose arguments
name a variable, member or call that holds an address (a name containing
"url" or "uri" in any case) outside loggableURL(...) is refused. Comments and
literals do not count. Exits 1 when anything is reported.

    check_logged_urls.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, matching, run_file_check  # noqa: E402

FOLDERS = ("frameworks/engine/network", "frameworks/engine/scripting")

LOG_CALL = re.compile(r"(?<![\w.>])(?:ge::)?log\s*\(")
LOGGABLE = re.compile(r"\bloggableURL\s*\(")
ADDRESS_NAME = re.compile(r"\b\w*(?:url|uri)\w*\b", re.IGNORECASE)


def without_loggable(arguments):
    """The arguments with every loggableURL(...) call taken out."""
    while True:
        match = LOGGABLE.search(arguments)
        if not match:
            return arguments
        end = matching(arguments, match.end() - 1, "(", ")") - 1
        arguments = arguments[:match.start()] + arguments[end + 1:]


def problems_in(path, text):
    code = blank_comments_and_strings(text)
    found = []
    for match in LOG_CALL.finditer(code):
        end = matching(code, match.end() - 1, "(", ")") - 1
        arguments = without_loggable(code[match.end():end])
        named = ADDRESS_NAME.search(arguments)
        if named:
            found.append(f"{path}:{line_of(code, match.start())}: {named.group(0)} is logged as it stands; "
                         "log network::loggableURL(...) of it")
    return found


def main(argv):
    return run_file_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, problems_in,
                          "logged addresses: {} not made loggable")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
