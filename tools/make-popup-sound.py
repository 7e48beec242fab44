#!/usr/bin/env python3
"""Writes resources/Resource/PopFilter.wav: the short sound played when a pop-up window is
refused. Two soft sine tones, a falling fifth, each with a smooth fade in and out; 0.3 s of
16-bit mono PCM at 22050 Hz. Run it from anywhere; it writes beside the script's repository."""
import math
import os
import struct
import wave

RATE = 22050
TONES = [(880.0, 0.14), (587.33, 0.16)]  # A5 then D5, seconds each
VOLUME = 0.28


def tone(freq, seconds):
    n = int(RATE * seconds)
    fade = int(RATE * 0.02)
    for i in range(n):
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        # A little of the octave makes it softer than a bare sine.
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(4 * math.pi * freq * i / RATE)
        yield VOLUME * env * s / 1.25


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "resources", "Resource", "PopFilter.wav")
    frames = bytearray()
    for freq, seconds in TONES:
        for s in tone(freq, seconds):
            frames += struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))
    print(path, len(frames), "bytes of samples")


if __name__ == "__main__":
    main()
