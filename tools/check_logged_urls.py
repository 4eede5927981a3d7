#!/usr/bin/env python3
"""Addresses reach the log only through ge::loggableURL
(frameworks/engine/core/LoggableURL.h), which keeps the scheme, host, port
and path and drops user information, the query and the fragment (where
tokens, signatures and passwords travel).

Every folder of the tree whose sources write to the log is checked: the
folders are found, not listed (build trees, hidden folders and the test and
benchmark code aside). A log call is any way to the log or the console:
ge::log, logAt, logDebug, logWarning, logError, logOutput, the SDKs'
sdk_log::debug, warning and error, fprintf, printf, fputs and perror, and a
std::cerr, std::cout or std::clog statement. One whose arguments name a
variable, member or call that holds an address (a name containing "url",
"uri" or "href" in any case) outside loggableURL(...) is refused. Comments
and literals do not count. Exits 1 when anything is reported.

    check_logged_urls.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import SOURCE_SUFFIXES, blank_comments_and_strings, line_of, matching  # noqa: E402

# Folders under the root that hold no shipped code: the tests and
# benchmarks (whose lines never reach a player's log).
NOT_SHIPPED = ("tests", "bench")

LOG_CALL = re.compile(r"(?<![\w.>])(?:(?:ge|std)::)?(?:log|logAt|logDebug|logWarning|logError|logOutput|"
                      r"sdk_log::(?:debug|warning|error)|fprintf|printf|fputs|perror)\s*\(")
LOG_STREAM = re.compile(r"(?<![\w.>])std::(?:cerr|cout|clog)\s*<<")
LOGGABLE = re.compile(r"\bloggableURL\s*\(")
ADDRESS_NAME = re.compile(r"\b\w*(?:url|uri|href)\w*\b", re.IGNORECASE)


def without_loggable(arguments):
    """The arguments with every loggableURL(...) call taken out."""
    while True:
        match = LOGGABLE.search(arguments)
        if not match:
            return arguments
        end = matching(arguments, match.end() - 1, "(", ")") - 1
        arguments = arguments[:match.start()] + arguments[end + 1:]


def log_calls(code):
    """(position, arguments) of each log call in blanked code."""
    for match in LOG_CALL.finditer(code):
        end = matching(code, match.end() - 1, "(", ")") - 1
        yield match.start(), code[match.end():end]
    for match in LOG_STREAM.finditer(code):
        end = code.find(";", match.end())
        yield match.start(), code[match.end():end if end >= 0 else len(code)]


def problems_in(path, text):
    code = blank_comments_and_strings(text)
    found = []
    for position, arguments in log_calls(code):
        named = ADDRESS_NAME.search(without_loggable(arguments))
        if named:
            found.append(f"{path}:{line_of(code, position)}: {named.group(0)} is logged as it stands; "
                         "log ge::loggableURL(...) of it")
    return found


def writes_to_log(text):
    code = blank_comments_and_strings(text)
    return any(True for _ in log_calls(code))


def is_build_tree(directory, names):
    return "CMakeCache.txt" in names or "build.ninja" in names


def logging_folders(root):
    """Each folder under `root` holding a source with a log call, with the
    paths and texts of those sources."""
    folders = {}
    for directory, subfolders, names in os.walk(root):
        relative = os.path.relpath(directory, root)
        if relative == ".":
            subfolders[:] = [s for s in subfolders if s not in NOT_SHIPPED]
        subfolders[:] = sorted(s for s in subfolders if not s.startswith(".") and
                               not is_build_tree(os.path.join(directory, s), os.listdir(os.path.join(directory, s))))
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            if writes_to_log(text):
                folders.setdefault(relative, []).append((os.path.relpath(path, root), text))
    return folders


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    folders = logging_folders(argv[1])
    problems = []
    for folder in sorted(folders):
        for path, text in folders[folder]:
            problems += problems_in(path, text)
    for problem in problems:
        print(problem)
    print(f"logged addresses: {len(folders)} folders write to the log; {len(problems)} address(es) not made loggable")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
