#!/usr/bin/env python3
"""The depth test is switched only through GL::enableDepthTest
(frameworks/engine/renderer/GLStateCache.h).

The frame's clear leaves the window's depth buffer alone while nothing has
tested against it since its last clear (platform-linux/DepthBufferUse.h);
that holds only while every switch of the test is reported. This check fails
on any other use of GL_DEPTH_TEST than asking glIsEnabled, and on glEnable or
glDisable with anything but a GL_ constant (which could be the depth test).

    check_depth_test.py ROOT     check the tree
    check_depth_test.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, source_files  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")
# The one file that switches the test.
THE_SWITCH = "frameworks/engine/renderer/GLStateCache.cpp"

DEPTH_TEST = re.compile(r"\bGL_DEPTH_TEST\b")
ASKED = re.compile(r"\bglIsEnabled\s*\(\s*GL_DEPTH_TEST\s*\)")
SWITCH = re.compile(r"\bgl(?:Enable|Disable)\s*\(\s*(?!GL_\w+\s*\))")


def problems_in(name, text):
    code = blank_comments_and_strings(text)
    found = []
    asked = {m.start() for m in ASKED.finditer(code)}
    for match in DEPTH_TEST.finditer(code):
        if not any(start <= match.start() < start + 40 for start in asked):
            found.append(f"{name}:{line_of(code, match.start())}: GL_DEPTH_TEST switched around GL::enableDepthTest")
    for match in SWITCH.finditer(code):
        found.append(f"{name}:{line_of(code, match.start())}: glEnable/glDisable of a capability that is not "
                     "a GL_ constant (it could be the depth test: use GL::enableDepthTest)")
    return found


def check(root):
    if not os.path.isfile(os.path.join(root, THE_SWITCH)):
        return [f"{THE_SWITCH} is missing"]
    found = []
    for name, text in source_files(root, FOLDERS):
        if name != THE_SWITCH:
            found += problems_in(name, text)
    return found


def self_test():
    bad = [
        "glEnable(GL_DEPTH_TEST);",
        "glDisable( GL_DEPTH_TEST );",
        "const GLenum cap = GL_DEPTH_TEST;",
        "glEnable(cap);",
        "glDisable(on ? GL_BLEND : GL_DEPTH_TEST);",
    ]
    good = [
        "GL::enableDepthTest(true);",
        "_old = glIsEnabled(GL_DEPTH_TEST);",
        "glEnable(GL_BLEND);",
        "glDisable(GL_SCISSOR_TEST);",
        "// glEnable(GL_DEPTH_TEST) in a comment",
        'log("glEnable(GL_DEPTH_TEST)");',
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
