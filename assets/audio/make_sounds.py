#!/usr/bin/env python3
"""Writes the terminal's three short sounds (16-bit mono PCM at 22050 Hz) next to this script.

Run it again only to change a sound; the wav files are committed.
"""
import math
import os
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.5, decay=8.0, harmonics=((1, 1.0),)):
    """A tone that fades out exponentially, with a 3 ms attack so it starts without a click."""
    frames = int(RATE * seconds)
    attack = int(RATE * 0.003)
    out = []
    for i in range(frames):
        t = i / RATE
        envelope = math.exp(-decay * t) * min(1.0, i / attack if attack else 1.0)
        value = sum(weight * math.sin(2 * math.pi * freq * n * t) for n, weight in harmonics)
        out.append(volume * envelope * value / sum(w for _, w in harmonics))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


# A short, soft tick for every tap.
write("button-16.wav", tone(1600, 0.05, volume=0.4, decay=90.0, harmonics=((1, 1.0), (2, 0.3))))
# Two rising notes, bright.
write("success.wav", tone(1047, 0.12, decay=12.0, harmonics=((1, 1.0), (2, 0.2)))
      + tone(1568, 0.28, decay=9.0, harmonics=((1, 1.0), (2, 0.2))))
# Two falling low notes, buzzy.
write("failure.wav", tone(392, 0.16, decay=6.0, harmonics=((1, 1.0), (3, 0.4), (5, 0.2)))
      + silence(0.03)
      + tone(294, 0.26, decay=6.0, harmonics=((1, 1.0), (3, 0.4), (5, 0.2))))
