#!/usr/bin/env python3
"""Writes the match sounds: hit (units clash or arrive) and explosion (bomb perk).

    python3 tools/sounds/make_sounds.py [output dir]   (default: Resources/Sounds)

44.1 kHz mono 16-bit PCM, each peak-normalised to -3 dBFS, with short fades at both ends so
nothing clicks. Noise comes from seeded generators, so every run writes the same files.
(The UI click has its own generator, make_click.py.)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
PEAK_DB = -3.0


def fade(samples, fade_in, fade_out):
    n = len(samples)
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    for i in range(min(a, n)):
        samples[i] *= i / a
    for i in range(min(b, n)):
        samples[n - 1 - i] *= i / b
    return samples


def normalise(samples, peak_db=PEAK_DB):
    peak = max(abs(v) for v in samples) or 1.0
    gain = 10 ** (peak_db / 20) / peak
    return [v * gain for v in samples]


class LowPass:
    """Two one-pole low-passes in a row (12 dB/octave), cutoff settable per sample."""
    def __init__(self):
        self.a = self.b = 0.0

    def __call__(self, x, cutoff):
        k = 1.0 - math.exp(-2 * math.pi * cutoff / RATE)
        self.a += k * (x - self.a)
        self.b += k * (self.a - self.b)
        return self.b


def hit():
    """A soft low-mid pop: a short sine whose pitch drops, with a muffled tap on top."""
    n = int(0.12 * RATE)
    rng = random.Random(11)
    lp = LowPass()
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 190 + 150 * math.exp(-t / 0.018)  # 340 Hz falling towards 190 Hz
        phase += 2 * math.pi * freq / RATE
        body = math.sin(phase) * math.exp(-t / 0.035)
        body += 0.18 * math.sin(2 * phase) * math.exp(-t / 0.015)
        tap = lp(rng.uniform(-1, 1), 1800) * math.exp(-t / 0.006)
        out.append(body + 0.9 * tap)
    return normalise(fade(out, 0.002, 0.02))


def explosion():
    """Noise through a low-pass that closes from bright to dull, over a falling sine thump."""
    n = int(0.9 * RATE)
    rng = random.Random(1906)
    lp = LowPass()
    rumble = LowPass()
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        cutoff = 180 + 5800 * math.exp(-t / 0.09)
        noise = lp(rng.uniform(-1, 1), cutoff) * 2.2
        # Slow random rumble underneath keeps the tail from sounding like plain hiss.
        low = rumble(rng.uniform(-1, 1), 90) * 9.0
        env = math.exp(-t / 0.22)
        freq = 38 + 72 * math.exp(-t / 0.07)  # thump: 110 Hz down to about 40 Hz
        phase += 2 * math.pi * freq / RATE
        thump = math.sin(phase) * math.exp(-t / 0.16)
        crack = rng.uniform(-1, 1) * math.exp(-t / 0.008) * 0.6  # the first instant's crack
        v = (noise + low * 0.6) * env + 0.95 * thump + crack
        out.append(math.tanh(1.4 * v))  # a little saturation for weight
    return normalise(fade(out, 0.003, 0.12))


SOUNDS = [("hit", hit), ("explosion", explosion)]


def write(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Resources", "Sounds")
    os.makedirs(out, exist_ok=True)
    for name, make in SOUNDS:
        path = os.path.join(out, name + ".wav")
        write(path, make())
        print(path)


if __name__ == "__main__":
    main()
