#!/usr/bin/env python3
"""A tile map's layer data is decoded only once the whole map is read
within the load's budget: a small file may declare many large layers, and
a layer inflated as its end tag is read was built before the layers after
it were weighed (40 layers of 512 x 512 cells in 58 KB built 10.5 M cells).

In the tile maps (frameworks/engine/tilemaps), base64 decoding and
inflating (base64Decode*, inflate*, uncompress*, ZipUtils) appear only in
TMXMapInfo::decodeLayerData and the inflateInto it calls;
decodeLayerData is called only by decodePendingData, and that only by
finishParse, which decodes nothing once the budget is exceeded. Comments
and literals do not count. Exits 1 when anything is reported.

    check_tile_decoding.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, definition_body, line_of, run_file_check  # noqa: E402

FOLDERS = ("frameworks/engine/tilemaps",)

# A use -> the functions it may appear in.
RULES = [
    (re.compile(r"\b(base64Decode\w*|inflate(?:Init\w*|End|Reset\w*|Memory\w*|Into)?|uncompress\w*|ZipUtils)\b"), {"decodeLayerData", "inflateInto"}),
    (re.compile(r"\b(decodeLayerData)\s*\("), {"decodePendingData"}),
    (re.compile(r"\b(decodePendingData)\s*\("), {"finishParse"}),
]

DEFINED = {"decodeLayerData", "decodePendingData", "inflateInto"}

# A name, its parameters and an opening brace: a function body, or a
# statement's block when the name is a keyword.
BODY = re.compile(r"\b(\w+)\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "static_assert"}


def bodies(code):
    """(name, start, end) of every function body in `code`."""
    found = []
    for match in BODY.finditer(code):
        name = match.group(1)
        if name in KEYWORDS:
            continue
        body = definition_body(code, match.end())
        if body:
            found.append((name, *body))
    return found


def problems_in(path, text):
    code = blank_comments_and_strings(text)
    spans = bodies(code)
    found = []
    for pattern, places in RULES:
        for match in pattern.finditer(code):
            inside = [s for s in spans if s[1] < match.start() < s[2]]
            # The innermost body: the one that starts last.
            where = max(inside, key=lambda s: s[1])[0] if inside else None
            # At file scope the three names are only declared or defined.
            if where in places or (where is None and match.group(1) in DEFINED):
                continue
            found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)} in {where or 'file scope'}: "
                         f"tile data is decoded only from {' or '.join(sorted(places))}, once the map is weighed")
    return found


def main(argv):
    return run_file_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, problems_in,
                          "tile decoding: {} use(s) outside the map's weighed decoding")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
