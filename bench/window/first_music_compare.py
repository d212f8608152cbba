#!/usr/bin/env python3
"""How much of a headless WAV's first music a window recording holds.

  first_music_compare.py WANTED.wav HEARD.raw

WANTED is the viewer's 16-bit stereo WAV at 44,100 Hz, HEARD what SDL's disk
audio driver wrote: 32-bit float stereo at 44,100 Hz. HEARD is aligned with
WANTED, to 5 ms, where their energy envelopes match best (cosine) over
WANTED's first five seconds of music, its strong beats deciding, which a lost
opening barely moves; the music's start is looked for up to 3 s before
HEARD's first sound. Prints "OFFSET_MS/SHARE%": where HEARD's first sound
comes after the aligned start of the music (negative: before it), and the
share of the music's first second of energy that HEARD holds there, in 20 ms
steps, each counting at most what WANTED has.
"""
import array
import math
import sys

RATE = 44100
FINE = 220  # frames, 5 ms
STEP = 4 * FINE  # 20 ms
SOUND = 1e-3 / 4  # a fine step's energy above which it is heard


def frames(path, code, skip, scale):
    data = open(path, "rb").read()[skip:]
    samples = array.array(code)
    samples.frombytes(data[:len(data) // samples.itemsize * samples.itemsize])
    return [(samples[2 * i] * scale, samples[2 * i + 1] * scale) for i in range(len(samples) // 2)]


def energy(stereo, first, count):
    return sum(l * l + r * r for l, r in stereo[first:first + count])


def envelope(stereo):
    return [energy(stereo, k * FINE, FINE) for k in range(len(stereo) // FINE)]


def onset(env):
    return next((k for k, v in enumerate(env) if v > SOUND), None)


def main():
    wanted = frames(sys.argv[1], "h", 44, 1 / 32768)
    heard = frames(sys.argv[2], "f", 0, 1.0)
    w, h = envelope(wanted), envelope(heard)
    start, first = onset(w), onset(h)
    if start is None:
        print("no-music-in-the-WAV")
        return
    if first is None:
        print("nothing-heard")
        return
    window = w[start:start + 1000]
    norm = math.sqrt(sum(a * a for a in window))
    best, lag = -1.0, None
    # The music starts at most 3 s before the first sound heard (an opening
    # lost), and not after it.
    for candidate in range(max(0, first - 600), min(first + 1, len(h) - len(window) + 1)):
        part = h[candidate:candidate + len(window)]
        size = math.sqrt(sum(b * b for b in part))
        score = sum(a * b for a, b in zip(window, part)) / (norm * size) if size else 0
        if score > best:
            best, lag = score, candidate
    if lag is None:
        print("too-short")
        return
    total = shared = 0.0
    for k in range(50):
        a = energy(wanted, start * FINE + k * STEP, STEP)
        b = energy(heard, lag * FINE + k * STEP, STEP)
        total += a
        shared += min(a, b)
    print(f"{(first - lag) * 5}/{100 * shared / total:.0f}%")


main()
