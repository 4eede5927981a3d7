#!/usr/bin/env python3
"""SDK code logs only through the SDKs' log (platform/foundation/SdkLog.h).

Every line the two SDKs and the app's SDK glue write goes through
sdk_log::debug, warning or error, which redact credentials and personal data
and set the level. This check fails on any other way to the log or to a
terminal in those folders: the engine's log calls, printf-style output,
C++ streams, or the log's headers.

    check_sdk_logging.py ROOT     check the tree
    check_sdk_logging.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, run_self_tested_check, source_files  # noqa: E402

# The folders whose code is SDK code, from the repository's root.
SDK_FOLDERS = ("sdk", "frameworks/runtime-src/Classes/sdk")
SDK_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
# The one file that writes SDK lines to the engine's log.
THE_SDK_LOG = "platform/foundation/SdkLog.cpp"

FORBIDDEN = [
    (re.compile(r"\bge::log(?:At|Debug|Warning|Error|Output)?\s*\("), "the engine's log called directly"),
    (re.compile(r"(?<![\w:])log(?:Debug|Warning|Error|At)\s*\("), "the engine's log called directly"),
    (re.compile(r"\bsetLogLevel\s*\(|\baddLogSink\s*\("), "the engine's log changed"),
    (re.compile(r"(?<![\w.>])(?:std::)?(?:printf|fprintf|vprintf|vfprintf|puts|fputs|perror)\s*\("),
     "printed around the log"),
    (re.compile(r"\bstd::(?:cout|cerr|clog)\b"), "printed around the log"),
    (re.compile(r'#\s*include\s*[<"](?:core/Log\.h|core/LogLevel\.h|iostream)[>"]'), "the log's header included"),
]


def problems_in(name, text):
    found = []
    with_strings = blank_comments_and_strings(text, keep_strings=True).split("\n")
    without_strings = blank_comments_and_strings(text).split("\n")
    for number, (line, code) in enumerate(zip(with_strings, without_strings), 1):
        for pattern, why in FORBIDDEN:
            if pattern.search(line if "include" in pattern.pattern else code):
                found.append(f"{name}:{number}: {why} (use sdk_log::debug, warning or error): {line.strip()}")
    return found


# What the check must refuse and let pass; judged before every run.
REFUSED = [
    'ge::log("token=%s", t);',
    'ge::logDebug("x");',
    '  logWarning("x");',
    'std::printf("%s", secret);',
    'fprintf(stderr, "x");',
    'std::cerr << x;',
    '#include "core/Log.h"',
    '#include <iostream>',
    'ge::setLogLevel(ge::LogLevel::Debug);',
]
ACCEPTED = [
    'sdk_log::debug("canshu---%s", p);',
    'sdk_log::warning("x");',
    'sdk_log::debug("url==%s", ge::loggableURL(base + path).c_str());',
    'std::snprintf(buffer, sizeof buffer, "%d", n);',
    '// ge::log("a comment")',
    'const char* text = "ge::log(";',
    'session->logOut();',
    'catalog(x);',
]


def check(root):
    # A moved folder would leave its code unchecked.
    found = [f"{folder}: an SDK folder that is not there: update SDK_FOLDERS"
             for folder in SDK_FOLDERS if not os.path.isdir(os.path.join(root, folder))]
    for name, text in source_files(root, SDK_FOLDERS, SDK_SUFFIXES):
        found += problems_in(name, text)
    if not os.path.isfile(os.path.join(root, THE_SDK_LOG)):
        found.append(f"{THE_SDK_LOG} is missing")
    return found


def main(argv):
    return run_self_tested_check(argv, __doc__, problems_in, REFUSED, ACCEPTED, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
