#!/usr/bin/env python3
"""Images and whole sound files are decoded only past the checks that bound
them, before anything is decoded.

Images: every decoder of ge::Image (initWithPngData, initWithJpgData, ...,
loadTGAFromMemory) is called only from Image::initWithImageData (or the
JPEG mask step it calls, decodeJpgWithOptionalMask) in
frameworks/engine/renderer/Image.cpp, and initWithImageData opens its
`ImageDecode` before the first call: within it the sizes the headers
declare are charged to the load in progress (renderer/ImagePixels.h).

Decoding work: libjpeg starts a decode (jpeg_start_decompress) only in a
function that asked `imageDecodeWorkFits` before, with the samples the
file's scans will walk; in frameworks/engine/text FreeType draws a glyph (FT_Render_Glyph,
FT_LOAD_RENDER, FT_Outline_Render, FT_Outline_Get_Bitmap,
FT_Glyph_To_Bitmap) only in a function that weighed the glyph first: its
own box and its outline's work for the rasteriser, charged to the load
(`glyphCellFits` or `outlineWorkFits`; the box alone, `bitmapFitsAPage`, is
not enough).

Sound: in frameworks/engine/audio/AudioFileReader.cpp, the reader of whole
files, PCM is allocated (malloc, calloc, realloc, new[]) only in a function
that asked `wholeFilePcmFits` before, which holds it to
kMaxWholeFilePcmBytes.

    check_media_decodes.py ROOT     check the tree
    check_media_decodes.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_texture_uploads import function_bodies  # noqa: E402
from source_scan import blank_comments_and_strings, line_of, run_self_tested_check, source_files  # noqa: E402

FOLDERS = ("frameworks", "platform", "sdk")
THE_IMAGE = "frameworks/engine/renderer/Image.cpp"
THE_AUDIO_READER = "frameworks/engine/audio/AudioFileReader.cpp"

DECODER = re.compile(r"\b(?:initWith(?:Png|Jpg|JpgAndMask|Tiff|Webp|TGA|PVR|ETC|S3TC|ATITC)Data"
                     r"|loadTGAFromMemory|decodeJpgWithOptionalMask)\s*\(")
# What stands before a name that is declared or defined, not called.
DECLARED = re.compile(r"(?:::|\b(?:bool|void|TgaImage\s*\*|TgaImage))\s*$")
ENTRY = re.compile(r"\bImage::(initWithImageData|decodeJpgWithOptionalMask)\s*\(")
THE_DECODE = re.compile(r"\bImageDecode\s+\w+\s*[;({]")
ALLOCATION = re.compile(r"\b(?:std::)?(?:malloc|calloc|realloc)\s*\(|\bnew\b[^;()]*\[")
THE_PCM_CHECK = re.compile(r"\bwholeFilePcmFits\s*\(")
# Work that is weighed before it starts, and the question asked first.
THE_TEXT = "frameworks/engine/text/"
WEIGHED_WORK = [
    ("", re.compile(r"\bjpeg_start_decompress\s*\("), re.compile(r"\bimageDecodeWorkFits\s*\("),
     "a JPEG decode started before imageDecodeWorkFits was asked in the same function"),
    (THE_TEXT, re.compile(r"\b(?:FT_Render_Glyph|FT_Outline_Render|FT_Outline_Get_Bitmap|FT_Glyph_To_Bitmap)\s*\(|"
                r"\bFT_LOAD_RENDER\b"),
     re.compile(r"\b(?:glyphCellFits|outlineWorkFits)\s*\("),
     "a glyph drawn before its box and outline work were weighed (glyphCellFits or outlineWorkFits) in the same "
     "function"),
]


def body_of(bodies, position):
    return next(((start, end) for start, end in bodies if start < position < end), None)


def entry_of(code, body):
    """The name of the Image entry whose definition opens `body`, if any."""
    head = code[max(0, body[0] - 300):body[0]]
    found = list(ENTRY.finditer(head))
    return found[-1].group(1) if found else None


def image_problems(name, text):
    code = blank_comments_and_strings(text)
    bodies = function_bodies(code)
    found = []
    for match in DECODER.finditer(code):
        line_start = code.rfind("\n", 0, match.start()) + 1
        if DECLARED.search(code[line_start:match.start()]):
            continue
        body = body_of(bodies, match.start())
        entry = entry_of(code, body) if body and name == THE_IMAGE else None
        if entry is None:
            found.append(f"{name}:{line_of(code, match.start())}: an image decoder called outside "
                         "Image::initWithImageData (decode through it: it charges the declared size first)")
        elif entry == "initWithImageData" and not THE_DECODE.search(code, body[0], match.start()):
            found.append(f"{name}:{line_of(code, match.start())}: an image decoder called before "
                         "initWithImageData opened its ImageDecode")
    return found


def audio_problems(name, text):
    code = blank_comments_and_strings(text)
    bodies = function_bodies(code)
    found = []
    for match in ALLOCATION.finditer(code):
        body = body_of(bodies, match.start())
        if body is None or not THE_PCM_CHECK.search(code, body[0], match.start()):
            found.append(f"{name}:{line_of(code, match.start())}: PCM allocated before wholeFilePcmFits "
                         "was asked in the same function")
    return found


def work_problems(name, text):
    code = blank_comments_and_strings(text)
    bodies = None
    found = []
    for folder, work, question, message in WEIGHED_WORK:
        if not name.startswith(folder):
            continue
        for match in work.finditer(code):
            bodies = function_bodies(code) if bodies is None else bodies
            body = body_of(bodies, match.start())
            if body is None or not question.search(code, body[0], match.start()):
                found.append(f"{name}:{line_of(code, match.start())}: {message}")
    return found


def problems_in(name, text):
    found = image_problems(name, text) + work_problems(name, text)
    if name == THE_AUDIO_READER:
        found += audio_problems(name, text)
    return found


# What the check must refuse and let pass, judged before every run: lines of
# any other file, texts of Image.cpp, texts of the audio reader.
REFUSED = [
    "void f() { image->initWithPngData(p, n); }",
    "bool run(D& d) {\n    jpeg_read_header(&c, TRUE);\n    jpeg_start_decompress(&c);\n}",
    "bool run(D& d) {\n    jpeg_start_decompress(&c);\n    if (!imageDecodeWorkFits(n)) return false;\n}",
    "bool ok = initWithJpgData (p, n);",
    "void f() { TgaImage* t = loadTGAFromMemory(p, n); }",
]
ACCEPTED = [
    "bool initWithPngData(const unsigned char* data, ssize_t dataLen);",
    "bool run(D& d) {\n    if (!imageDecodeWorkFits(jpegDecodeSamples(c, p, n))) return false;\n"
    "    jpeg_start_decompress(&c);\n}",
    "void g() {\n    FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);\n}",  # outside the text folder
    "bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {",
    "TgaImage* loadTGAFromMemory(const unsigned char* buffer, size_t length);",
    "// initWithPngData(p, n) in a comment",
    "image->initWithImageData(p, n);",
]
REFUSED_IN_THE_IMAGE = [
    "bool Image::initWithImageData(const unsigned char* d, ssize_t n) {\n    return initWithPngData(d, n);\n}",
    "bool Image::initWithImageData(const unsigned char* d, ssize_t n) {\n    bool ok = initWithPngData(d, n);\n"
    "    ImageDecode decode;\n    return ok;\n}",
    "bool Image::initWithFileBytes(const std::string& p) {\n    return initWithWebpData(d, n);\n}",
]
ACCEPTED_IN_THE_IMAGE = [
    "namespace ge {\nbool Image::initWithImageData(const unsigned char* d, ssize_t n) {\n    ImageDecode decode;\n"
    "    switch (f) {\n    case 1: { ok = initWithPngData(d, n); break; }\n    }\n    return ok;\n}\n}",
    "bool Image::decodeJpgWithOptionalMask(const unsigned char* d, ssize_t n) {\n    return initWithJpgData(d, n);\n}",
]
REFUSED_IN_THE_TEXT = [
    "void g() {\n    FT_Load_Glyph(face, i, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);\n}",
    "void g() {\n    FT_Load_Glyph(face, i, 0);\n    FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);\n}",
    "void g() {\n    FT_Outline_Render(library, outline, &params);\n}",
    "void g() {\n    if (w > 0 && bitmapFitsAPage(w, h)) {\n        FT_Outline_Render(library, outline, &params);\n    }\n}",
]
ACCEPTED_IN_THE_TEXT = [
    "void g() {\n    FT_Load_Glyph(face, i, 0);\n    if (!glyphCellFits(code)) return;\n"
    "    FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);\n}",
    "void g() {\n    if (w > 0 && outlineWorkFits(*o, x, y, w, h)) {\n        FT_Outline_Render(library, o, &params);\n"
    "    }\n}",
    "// FT_Render_Glyph(slot) in a comment",
]
REFUSED_IN_THE_AUDIO_READER = [
    "void* read(const std::string& p) {\n    void* data = std::calloc(bytes, 1);\n    return data;\n}",
    "void* read() {\n    char* b = new char[n];\n    if (!wholeFilePcmFits(p, n)) return nullptr;\n}",
]
ACCEPTED_IN_THE_AUDIO_READER = [
    "namespace ge::audio {\nvoid* read() {\n    if (!wholeFilePcmFits(p, n)) return nullptr;\n"
    "    void* data = std::calloc(n ? n : 1, 1);\n    return data;\n}\n}",
]


def check(root):
    found = []
    for required, pattern in ((THE_IMAGE, THE_DECODE), (THE_AUDIO_READER, THE_PCM_CHECK)):
        path = os.path.join(root, required)
        if not os.path.isfile(path):
            return [f"{required} is missing"]
        with open(path, encoding="utf-8", errors="replace") as handle:
            if not pattern.search(blank_comments_and_strings(handle.read())):
                found.append(f"{required} no longer makes its check: point this one at the file that does")
    for name, text in source_files(root, FOLDERS):
        found += problems_in(name, text)
    return found


def main(argv):
    return run_self_tested_check(
        argv, __doc__, problems_in, REFUSED, ACCEPTED, check,
        more_tables=[(lambda _, text: problems_in(THE_IMAGE, text), REFUSED_IN_THE_IMAGE, ACCEPTED_IN_THE_IMAGE),
                     (lambda _, text: problems_in(THE_TEXT + "Font.cpp", text), REFUSED_IN_THE_TEXT,
                      ACCEPTED_IN_THE_TEXT),
                     (lambda _, text: problems_in(THE_AUDIO_READER, text), REFUSED_IN_THE_AUDIO_READER,
                      ACCEPTED_IN_THE_AUDIO_READER)],
        summary="{} image or sound decode(s) around their bounds")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
