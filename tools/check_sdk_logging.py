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
import pathlib
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings  # noqa: E402

# The folders whose code is SDK code, from the repository's root.
SDK_FOLDERS = ("sdk", "frameworks/runtime-src/Classes/sdk")
# The one file that writes SDK lines to the engine's log.
THE_SDK_LOG = "platform/foundation/SdkLog.cpp"

FORBIDDEN = [
    (re.compile(r"\bge::log\w*\s*\("), "the engine's log called directly"),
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


def check(root):
    root = pathlib.Path(root)
    found = []
    for folder in SDK_FOLDERS:
        if not (root / folder).is_dir():
            # A moved folder would leave its code unchecked.
            found.append(f"{folder}: an SDK folder that is not there: update SDK_FOLDERS")
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".cpp", ".h", ".hpp", ".cc") and path.is_file():
                found += problems_in(str(path.relative_to(root)), path.read_text(encoding="utf-8", errors="replace"))
    if not (root / THE_SDK_LOG).is_file():
        found.append(f"{THE_SDK_LOG} is missing")
    return found


def self_test():
    bad = [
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
    good = [
        'sdk_log::debug("canshu---%s", p);',
        'sdk_log::warning("x");',
        'std::snprintf(buffer, sizeof buffer, "%d", n);',
        '// ge::log("a comment")',
        'const char* text = "ge::log(";',
        'session->logOut();',
        'catalog(x);',
    ]
    failures = [line for line in bad if not problems_in("t.cpp", line)]
    failures += [line for line in good if problems_in("t.cpp", line)]
    for line in failures:
        print("self-test: wrong verdict on:", line)
    return not failures


def main(argv):
    if argv[1:] == ["--self-test"]:
        return 0 if self_test() else 1
    if len(argv) != 2:
        print(__doc__)
        return 2
    if not self_test():
        return 1
    found = check(argv[1])
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
