#!/usr/bin/env python3
"""Draws the glyph image of the Director's statistics overlay and writes it
into frameworks/engine/core/StatsGlyphs.cpp as a byte array.

    python3 tools/make_stats_glyphs.py

The image holds one 12 x 32 cell per character from '.' to 'z' in one row,
followed by an empty row (characters below '.' wrap to cells there and draw
nothing). Glyphs are a hand-made 5 x 7 bitmap font drawn at twice its size,
white on transparent; only the characters the overlay prints are drawn.
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "frameworks", "engine", "core", "StatsGlyphs.cpp")

FONT = {
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "a": ["     ", "     ", " ### ", "    #", " ####", "#   #", " ####"],
    "c": ["     ", "     ", " ### ", "#    ", "#    ", "#   #", " ### "],
    "e": ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "],
    "l": [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "r": ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    "s": ["     ", "     ", " ####", "#    ", " ### ", "    #", "#### "],
    "t": [" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "],
    "v": ["     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "],
}

CELL_W, CELL_H = 12, 32
FIRST, LAST = ord("."), ord("z")
WIDTH, HEIGHT = CELL_W * (LAST - FIRST + 1), CELL_H * 2


def glyph_pixel(x, y):
    cell, cx = divmod(x, CELL_W)
    if y >= CELL_H:
        return False
    rows = FONT.get(chr(FIRST + cell))
    if not rows:
        return False
    gx, gy = (cx - 1) // 2, (y - 9) // 2
    return 0 <= cx - 1 < 10 and 0 <= y - 9 < 14 and rows[gy][gx] == "#"


def png():
    raw = b"".join(
        b"\0" + b"".join(b"\xff\xff\xff\xff" if glyph_pixel(x, y) else b"\0\0\0\0" for x in range(WIDTH))
        for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    data = png()
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    with open(OUT, "w") as f:
        f.write("// Written by tools/make_stats_glyphs.py: the glyph image of the statistics\n")
        f.write("// overlay (%d x %d, 12 x 32 cells from '.'). Do not edit.\n" % (WIDTH, HEIGHT))
        f.write('#include "director/StatsGlyphs.h"\n\nnamespace ge {\n\n')
        f.write("const unsigned char statsGlyphsPng[] = {\n%s\n};\n\n" % "\n".join(lines))
        f.write("unsigned int fpsImageLength() { return %d; }\n\n}  // namespace ge\n" % len(data))


if __name__ == "__main__":
    main()
