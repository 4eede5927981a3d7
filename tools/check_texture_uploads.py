#!/usr/bin/env python3
"""Textures are uploaded only by Texture2D (frameworks/engine/renderer/
Texture2D.cpp), and there only after the limit of decoded pixels was asked.

The setting "image.maxDecodedBytes" bounds the pixels a texture takes once
uploaded, whatever format they were decoded in: a grey image converted to
RGBA8888 takes four times its decoded size. Texture2D holds every upload and
every pixel conversion to it through `uploadBytesFit` (core/UploadLimit.h),
and so does the system text renderer for the bitmap it draws a texture's text
into. This check fails on a call that gives a texture its storage
(glTexImage2D, glCompressedTexImage2D, glCopyTexImage2D, glTexStorage2D)
outside Texture2D.cpp, and, inside it or the text renderer, on such a call or
a pixel buffer allocation (malloc, calloc, realloc, new[]) in a function that
has not called `uploadBytesFit` before it.

    check_texture_uploads.py ROOT     check the tree
    check_texture_uploads.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_self_tested_check, source_files  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")
THE_UPLOAD = "frameworks/engine/renderer/Texture2D.cpp"
# Files whose pixel buffers all become textures: each allocation asks first.
HELD_ALLOCATIONS = (THE_UPLOAD, "frameworks/engine/platform-linux/SystemTextRenderer.cpp")

STORAGE = re.compile(r"\bgl(?:TexImage2D|CompressedTexImage2D|CopyTexImage2D|TexStorage2D)\s*\(")
ALLOCATION = re.compile(r"\b(?:std::)?(?:malloc|calloc|realloc)\s*\(|\bnew\b[^;()]*\[")
THE_CHECK = re.compile(r"\buploadBytesFit\s*\(")
# What stands before a namespace's opening brace (extern "C" with its
# literal blanked).
NAMESPACE_OPENING = re.compile(r"(?:\bnamespace\b[\w:\s]*|\bextern)$")


def function_bodies(code):
    """(start, end) of every outermost brace block that is not a namespace's."""
    bodies, stack, last_break = [], [], 0
    for i, c in enumerate(code):
        if c == "{":
            head = code[last_break:i].strip()
            is_namespace = bool(NAMESPACE_OPENING.search(head))
            if not is_namespace and all(kind == "ns" for kind, _ in stack):
                stack.append(("body", i))
            else:
                stack.append(("ns" if is_namespace else "inner", i))
            last_break = i + 1
        elif c == "}":
            if stack:
                kind, start = stack.pop()
                if kind == "body":
                    bodies.append((start, i))
            last_break = i + 1
        elif c == ";":
            last_break = i + 1
    return bodies


def problems_in(name, text):
    code = blank_comments_and_strings(text)
    found = []
    held = [(ALLOCATION, "pixels allocated")] if name in HELD_ALLOCATIONS else []
    if name != THE_UPLOAD:
        for match in STORAGE.finditer(code):
            found.append(f"{name}:{line_of(code, match.start())}: texture storage made outside Texture2D "
                         "(upload through Texture2D::initWithData or initWithMipmaps, which hold it to the "
                         "image.maxDecodedBytes limit)")
    else:
        held.insert(0, (STORAGE, "texture storage made"))
    bodies = function_bodies(code)
    for pattern, what in held:
        for match in pattern.finditer(code):
            body = next(((start, end) for start, end in bodies if start < match.start() < end), None)
            if body is None or not THE_CHECK.search(code, body[0], match.start()):
                found.append(f"{name}:{line_of(code, match.start())}: {what} before uploadBytesFit "
                             "was asked in the same function")
    return found


# What the check must refuse and let pass, judged before every run: lines of
# any other file, then texts of Texture2D.cpp.
REFUSED = [
    "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);",
    "glCompressedTexImage2D (GL_TEXTURE_2D, 0, f, w, h, 0, n, p);",
    "glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, w, h, 0);",
    "glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);",
]
ACCEPTED = [
    "glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p);",
    "// glTexImage2D(...) in a comment",
    'log("glTexImage2D failed");',
    "void* p = malloc(n);",
]
REFUSED_IN_THE_UPLOAD = [
    "bool f() {\n    glTexImage2D(GL_TEXTURE_2D, 0, a, w, h, 0, b, c, p);\n}",
    "namespace ge {\nvoid f() {\n    auto* out = static_cast<unsigned char*>(std::malloc(n));\n}\n}",
    "void f() {\n    unsigned char* out = new unsigned char[n];\n    if (!uploadBytesFit(n, w)) return;\n}",
    "void g() { uploadBytesFit(n, w); }\nvoid f() {\n    glCompressedTexImage2D(t, 0, f, w, h, 0, n, p);\n}",
    "glTexImage2D(GL_TEXTURE_2D, 0, a, w, h, 0, b, c, p);",
]
ACCEPTED_IN_THE_UPLOAD = [
    "namespace ge {\nbool f() {\n    if (!uploadBytesFit(n, w)) return false;\n"
    "    for (int i = 0; i < 2; ++i) {\n        glTexImage2D(GL_TEXTURE_2D, i, a, w, h, 0, b, c, p);\n    }\n}\n}",
    "extern \"C\" {\nvoid f() {\n    if (uploadBytesFit(n, w)) { void* p = calloc(1, n); }\n}\n}",
    "void f() {\n    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, a, b, p);\n}",
]

REFUSED_IN_THE_TEXT_RENDERER = [
    "namespace ge::systemtext {\nbool renderText() {\n    auto* pixels = static_cast<unsigned char*>"
    "(std::calloc(bytes, 1));\n}\n}",
    "bool f() {\n    unsigned char* p = new unsigned char[n];\n    if (!uploadBytesFit(n, w)) return false;\n}",
    "glTexImage2D(GL_TEXTURE_2D, 0, a, w, h, 0, b, c, p);",
]
ACCEPTED_IN_THE_TEXT_RENDERER = [
    "namespace ge::systemtext {\nbool renderText() {\n    if (!uploadBytesFit(bytes, what)) return false;\n"
    "    auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));\n}\n}",
    "void f() {\n    std::vector<float> widths(n);\n}",
]


def check(root):
    path = os.path.join(root, THE_UPLOAD)
    if not os.path.isfile(path):
        return [f"{THE_UPLOAD} is missing"]
    with open(path, encoding="utf-8", errors="replace") as handle:
        if not STORAGE.search(blank_comments_and_strings(handle.read())):
            return [f"{THE_UPLOAD} uploads no texture any more: point this check at the file that does"]
    found = []
    for name, text in source_files(root, FOLDERS):
        found += problems_in(name, text)
    return found


def main(argv):
    return run_self_tested_check(
        argv, __doc__, problems_in, REFUSED, ACCEPTED, check,
        more_tables=[(lambda _, text: problems_in(THE_UPLOAD, text), REFUSED_IN_THE_UPLOAD, ACCEPTED_IN_THE_UPLOAD),
                     (lambda _, text: problems_in(HELD_ALLOCATIONS[1], text), REFUSED_IN_THE_TEXT_RENDERER,
                      ACCEPTED_IN_THE_TEXT_RENDERER)],
        summary="{} texture upload(s) around the limit of decoded pixels")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
