#!/usr/bin/env python3
"""Writes the user-interface click: a short, soft tick for buttons and dropdowns.

A 2.4 kHz tone and a touch of noise under a fast exponential decay, 45 ms long, 44.1 kHz
mono 16-bit. The noise is seeded, so the file comes out the same on every run.

    python3 tools/sounds/make_click.py [output.wav]   (default: Resources/Sounds/click.wav)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
LENGTH = 0.045  # seconds
TONE_HZ = 2400.0
BODY_HZ = 900.0  # a lower partial gives the tick some body
DECAY = 90.0  # 1/s: about -40 dB at the end
ATTACK = 0.0015  # seconds of fade-in, so the start does not pop
PEAK = 0.55  # of full scale


def samples():
    rng = random.Random(7)
    n = int(RATE * LENGTH)
    previous = 0.0
    for i in range(n):
        t = i / RATE
        envelope = math.exp(-DECAY * t) * min(1.0, t / ATTACK)
        # One-pole low-pass on the noise keeps it from hissing.
        previous = 0.7 * previous + 0.3 * rng.uniform(-1.0, 1.0)
        value = (0.6 * math.sin(2 * math.pi * TONE_HZ * t)
                 + 0.25 * math.sin(2 * math.pi * BODY_HZ * t) * math.exp(-40 * t)
                 + 0.35 * previous)
        yield PEAK * envelope * value


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Resources", "Sounds", "click.wav")
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples())
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(out)


if __name__ == "__main__":
    main()
