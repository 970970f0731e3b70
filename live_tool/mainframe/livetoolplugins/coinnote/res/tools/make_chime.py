#!/usr/bin/env python3
"""Writes NewMessage.wav: the short chime for a new paid message, 16-bit mono PCM at 22 050 Hz.

Two soft bell tones a fifth apart (880 Hz, then 1 318.5 Hz from 90 ms), each a sine with a quieter octave,
a 4 ms rise and an exponential decay; 0.32 s in all, peaking at about a third of full scale so it never
startles over a stream's audio. Standard library only (wave + struct); the output is the same on every run.
Usage: make_chime.py [output path]   (default: NewMessage.wav beside this folder)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
LENGTH = 0.32
PEAK = 0.33
# (start in seconds, frequency in Hz, decay time constant in seconds, loudness)
TONES = ((0.0, 880.0, 0.07, 1.0), (0.09, 1318.5, 0.08, 0.9))
RISE = 0.004


def sample(t):
    value = 0.0
    for start, frequency, decay, loudness in TONES:
        local = t - start
        if local < 0:
            continue
        envelope = min(1.0, local / RISE) * math.exp(-local / decay)
        phase = 2.0 * math.pi * frequency * local
        value += loudness * envelope * (math.sin(phase) + 0.25 * math.sin(2.0 * phase))
    return value


def main():
    default = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "NewMessage.wav")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    count = int(RATE * LENGTH)
    raw = [sample(i / RATE) for i in range(count)]
    scale = PEAK / max(abs(v) for v in raw)
    # The last 10 ms fade to silence, so the end makes no click.
    fade = int(RATE * 0.01)
    frames = bytearray()
    for i, v in enumerate(raw):
        tail = min(1.0, (count - 1 - i) / fade)
        frames += struct.pack("<h", int(round(v * scale * tail * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
