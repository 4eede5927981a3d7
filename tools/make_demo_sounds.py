#!/usr/bin/env python3
"""Writes the sounds of the demo game as WAVE files.

    tools/make_demo_sounds.py [output folder]

The default output folder is demo/res/sounds: "click.wav", a 0.15 s falling
blip (16-bit mono, 22050 Hz), and "music.wav", a 2 s loop of a soft
three-note figure (16-bit mono, 22050 Hz).
"""
import math
import os
import struct
import sys
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 22050


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def click():
    frames = int(0.15 * RATE)
    out = []
    for i in range(frames):
        t = i / RATE
        hz = 1200 - 4000 * t
        out.append(0.5 * math.sin(2 * math.pi * hz * t) * (1 - i / frames))
    return out


def music():
    notes = [262.0, 330.0, 392.0, 330.0]
    per_note = int(0.5 * RATE)
    out = []
    for hz in notes:
        for i in range(per_note):
            envelope = min(1.0, i / 400.0) * min(1.0, (per_note - i) / 400.0)
            out.append(0.25 * envelope * math.sin(2 * math.pi * hz * i / RATE))
    return out


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(ROOT, "demo", "res", "sounds")
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "click.wav"), click())
    write(os.path.join(folder, "music.wav"), music())


if __name__ == "__main__":
    main(sys.argv)
