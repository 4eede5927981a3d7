#!/usr/bin/env python3
"""The depth test is switched only through GL::enableDepthTest
(frameworks/engine/renderer/GLStateCache.h), and the stencil test is switched
on only by the stencil layer (frameworks/engine/scene/StencilLayer.cpp).

The frame's clear leaves the window's depth buffer alone while nothing has
tested against it since its last clear (platform-linux/DepthBufferUse.h);
that holds only while every switch of the test is reported. This check fails
on any other use of GL_DEPTH_TEST than asking glIsEnabled, and on glEnable or
glDisable with anything but a GL_ constant (which could be the depth test).
The window's depth-stencil buffer is made when either test is first used
(depthbuffer::ensureStorage); a stencil test switched on elsewhere would run
against a window without stencil bits.

    check_depth_test.py ROOT     check the tree
    check_depth_test.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_self_tested_check, source_files  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")
# The one file that switches the test.
THE_SWITCH = "frameworks/engine/renderer/GLStateCache.cpp"
# The one file that switches the stencil test on (after making the storage).
THE_STENCIL_SWITCH = "frameworks/engine/scene/StencilLayer.cpp"

DEPTH_TEST = re.compile(r"\bGL_DEPTH_TEST\b")
ASKED = re.compile(r"\bglIsEnabled\s*\(\s*GL_DEPTH_TEST\s*\)")
SWITCH = re.compile(r"\bgl(?:Enable|Disable)\s*\(\s*(?!GL_\w+\s*\))")
STENCIL_ON = re.compile(r"\bglEnable\s*\(\s*GL_STENCIL_TEST\b")


def problems_in(name, text):
    code = blank_comments_and_strings(text)
    found = []
    if name != THE_STENCIL_SWITCH:
        for match in STENCIL_ON.finditer(code):
            found.append(f"{name}:{line_of(code, match.start())}: GL_STENCIL_TEST switched on outside the stencil "
                         "layer (the window's stencil storage may not exist yet)")
    asked = {m.start() for m in ASKED.finditer(code)}
    for match in DEPTH_TEST.finditer(code):
        if not any(start <= match.start() < start + 40 for start in asked):
            found.append(f"{name}:{line_of(code, match.start())}: GL_DEPTH_TEST switched around GL::enableDepthTest")
    for match in SWITCH.finditer(code):
        found.append(f"{name}:{line_of(code, match.start())}: glEnable/glDisable of a capability that is not "
                     "a GL_ constant (it could be the depth test: use GL::enableDepthTest)")
    return found


# What the check must refuse and let pass; judged before every run.
REFUSED = [
    "glEnable(GL_DEPTH_TEST);",
    "glDisable( GL_DEPTH_TEST );",
    "const GLenum cap = GL_DEPTH_TEST;",
    "glEnable(cap);",
    "glDisable(on ? GL_BLEND : GL_DEPTH_TEST);",
    "glEnable(GL_STENCIL_TEST);",
    "glEnable( GL_STENCIL_TEST );",
]
ACCEPTED = [
    "GL::enableDepthTest(true);",
    "_old = glIsEnabled(GL_DEPTH_TEST);",
    "glEnable(GL_BLEND);",
    "glDisable(GL_SCISSOR_TEST);",
    "glDisable(GL_STENCIL_TEST);",
    "bool on = glIsEnabled(GL_STENCIL_TEST);",
    "// glEnable(GL_DEPTH_TEST) in a comment",
    'log("glEnable(GL_DEPTH_TEST)");',
]


def check(root):
    for required in (THE_SWITCH, THE_STENCIL_SWITCH):
        if not os.path.isfile(os.path.join(root, required)):
            return [f"{required} is missing"]
    found = []
    for name, text in source_files(root, FOLDERS):
        if name != THE_SWITCH:
            found += problems_in(name, text)
    return found


def main(argv):
    return run_self_tested_check(argv, __doc__, problems_in, REFUSED, ACCEPTED, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
