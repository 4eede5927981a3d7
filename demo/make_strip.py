#!/usr/bin/python3
"""Puts a few frames of a demo capture side by side, a quarter of their size,
for the documentation.

    /usr/bin/python3 demo/make_strip.py [capture folder] [output file]

Defaults: out/ (what scripts/run writes with --capture-every 30) and
docs/demo-strip.png. Needs Pillow (Debian's python3-pil).
"""
import os
import sys

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAMES = [30, 90, 150, 180, 240, 300]
SHRINK = 4
GAP = 4


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(ROOT, "out")
    target = argv[2] if len(argv) > 2 else os.path.join(ROOT, "docs", "demo-strip.png")
    shots = []
    for frame in FRAMES:
        path = os.path.join(folder, "frame-%05d.png" % frame)
        if not os.path.exists(path):
            sys.stderr.write("make_strip: %s is missing (run scripts/run --capture-every 30)\n" % path)
            return 1
        image = Image.open(path).convert("RGB")
        shots.append(image.resize((image.width // SHRINK, image.height // SHRINK), Image.LANCZOS))
    width = sum(s.width for s in shots) + GAP * (len(shots) - 1)
    strip = Image.new("RGB", (width, max(s.height for s in shots)), (255, 255, 255))
    x = 0
    for shot in shots:
        strip.paste(shot, (x, 0))
        x += shot.width + GAP
    strip.save(target, "PNG", optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
