#!/usr/bin/env python3
"""Draws the sprite images of the demo game as PNG files.

    tools/make_demo_sprites.py [output folder]

The default output folder is demo/res/sprites. Each image is 64 x 64 RGBA
with soft (4 x 4 supersampled) edges on a transparent background.
"""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "demo", "res", "sprites")
SIZE = 64
SAMPLES = 4


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, pixels):
    """pixels: SIZE rows of SIZE (r, g, b, a) tuples, top row first."""
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def render(shade):
    """shade(x, y) -> (r, g, b) or None, with x and y in [-1, 1], y up."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / SIZE) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / SAMPLES) / SIZE) * 2
                    colour = shade(x, y)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                row.append(tuple(int(round(c / covered)) for c in total) + (round(255 * covered / SAMPLES ** 2),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def ball(x, y):
    r = math.hypot(x, y)
    if r > 0.94:
        return None
    # Lit from the top left.
    light = max(0.0, 1.0 - math.hypot(x + 0.35, y - 0.35) / 1.3)
    return (60 + 195 * light, 120 + 135 * light, 230)


def star(x, y):
    angle = math.atan2(y, x) - math.pi / 2
    r = math.hypot(x, y)
    # Distance to the star's edge in this direction: five points.
    k = (angle % (2 * math.pi / 5)) / (2 * math.pi / 5)
    edge = 0.42 + 0.52 * abs(1 - 2 * k) ** 1.6
    if r > edge:
        return None
    t = r / edge
    return (255, 215 - 80 * t, 40)


def gem(x, y):
    if abs(x) + abs(y) > 0.92:
        return None
    facet = 1.0 if x * y < 0 else 0.75
    return (230 * facet, 50 * facet, 120 + 100 * facet)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shade in (("ball", ball), ("star", star), ("gem", gem)):
        write_png(os.path.join(OUT, name + ".png"), render(shade))


if __name__ == "__main__":
    main()
