#!/usr/bin/env python3
"""Every line the engine, the SDKs, the platform stand-ins, the client and
the local servers write to the console goes through the log
(frameworks/engine/core/Log.cpp), whose every line passes the address rule
(core/LogAddresses.h: an address keeps its scheme, host, port and path only)
before it is written or handed to a sink.

So outside the few files listed below, each with its reason, no source
names a console stream or writes to one: the streams `stdout`, `stderr`,
`STDOUT_FILENO`, `STDERR_FILENO`, `std::cout`, `std::cerr`, `std::clog` (and
their wide forms), the calls that write to standard output or error by
themselves (`printf`, `vprintf`, `puts`, `putchar`, `perror`), and `write`
or `dprintf` to descriptor 1 or 2. A listed sink must pass its lines
through `cutAddressSecrets` before its first console write.

Every folder of the tree holding C or C++ sources is checked: the folders
are found, not listed (build trees, hidden folders and the test and
benchmark code aside). Comments and literals do not count. Exits 1 when
anything is reported, an allowance nothing uses any more included.

    check_console_writers.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import SOURCE_SUFFIXES, blank_comments_and_strings, line_of  # noqa: E402

# Folders under the root that hold no shipped code: the tests and
# benchmarks (whose lines never reach a player's console).
NOT_SHIPPED = ("tests", "bench")

# path -> why it may write to the console itself.
ALLOWED = {
    "frameworks/engine/core/Log.cpp":
        "the log itself: every line is cut by cutAddressSecrets, then written once to its stream",
    "frameworks/runtime-src/app-linux/FatalSignals.cpp":
        "the fatal-signal handler may call only write(2): it writes fixed lines prepared before the signal",
    "frameworks/engine/physics/PhysicsSeamInstall.cpp":
        "points standard output at /dev/null while the physics library prints its own banner; writes nothing",
}
# The sinks among them: their lines pass the address rule before any write.
SINKS = {"frameworks/engine/core/Log.cpp"}

CONSOLE_WRITES = [
    (re.compile(r"(?<![\w.>:])(?:std::)?(?:stdout|stderr)\b"), "a console stream"),
    (re.compile(r"(?<![\w.>:])(?:STDOUT_FILENO|STDERR_FILENO)\b"), "a console descriptor"),
    (re.compile(r"(?<![\w.>:])std\s*::\s*(?:w?cout|w?cerr|w?clog)\b"), "a console stream"),
    (re.compile(r"(?<![\w.>:])(?:(?:std)?::)?(?:printf|vprintf|puts|putchar|perror)\s*\("),
     "a call that writes to the console"),
    (re.compile(r"(?<![\w.>:])(?:(?:std)?::)?(?:write|dprintf)\s*\(\s*[12]\s*[,)]"), "a write to descriptor 1 or 2"),
]
CUT = re.compile(r"\bcutAddressSecrets\s*\(")


def console_writes(code):
    """(position, kind) of each console write in blanked code."""
    found = []
    for pattern, kind in CONSOLE_WRITES:
        found += [(match.start(), kind) for match in pattern.finditer(code)]
    return sorted(found)


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    writes = console_writes(code)
    if not writes:
        return []
    if path in ALLOWED:
        if used is not None:
            used.add(path)
        cut = CUT.search(code)
        if path in SINKS and (not cut or cut.start() > writes[0][0]):
            return [f"{path}:{line_of(code, writes[0][0])}: the sink writes to the console before "
                    "cutAddressSecrets has cut the line's addresses"]
        return []
    return [f"{path}:{line_of(code, position)}: {kind} outside the log; write the line with ge::log "
            "(a level of it, logOutput, or sdk_log in SDK code), which cuts addresses' secrets"
            for position, kind in writes]


def is_build_tree(names):
    return "CMakeCache.txt" in names or "build.ninja" in names


def shipped_sources(root):
    """(path relative to root, text) of every C or C++ source of the tree
    outside the tests, benchmarks, build trees and hidden folders."""
    for directory, subfolders, names in os.walk(root):
        if os.path.relpath(directory, root) == ".":
            subfolders[:] = [s for s in subfolders if s not in NOT_SHIPPED]
        subfolders[:] = sorted(s for s in subfolders if not s.startswith(".") and
                               not is_build_tree(os.listdir(os.path.join(directory, s))))
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as handle:
                    yield os.path.relpath(path, root), handle.read()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems, used, files = [], set(), 0
    for path, text in shipped_sources(argv[1]):
        files += 1
        problems += problems_in(path, text, used)
    for path in sorted(set(ALLOWED) - used):
        problems.append(f"{path}: listed as a console writer but writes nothing to the console: narrow the list")
    for problem in problems:
        print(problem)
    print(f"console writers: {files} sources read; {len(problems)} write(s) around the log")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
