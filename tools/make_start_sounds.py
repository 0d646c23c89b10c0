#!/usr/bin/env python3
"""Synthesizes the start sounds (short, enveloped, mono 16-bit WAV at 44100 Hz).

Run from the repository root; the files are committed under app/resources/sounds/ so the build
never depends on this script:  python3 tools/make_start_sounds.py
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources", "sounds")


def seconds(n):
    return int(round(n * RATE))


def silence(duration):
    return [0.0] * seconds(duration)


def envelope(samples, attack=0.005, release=0.03, decay=None):
    """Raised-cosine attack and release (no clicks), optional exponential decay in between."""
    n = len(samples)
    a = max(1, seconds(attack))
    r = max(1, seconds(release))
    out = []
    for i, s in enumerate(samples):
        g = 1.0
        if i < a:
            g *= 0.5 - 0.5 * math.cos(math.pi * i / a)
        if i >= n - r:
            g *= 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / r)
        if decay:
            g *= math.exp(-i / (decay * RATE))
        out.append(s * g)
    return out


def tone(freq, duration, partials=((1, 1.0),), freq_end=None, vibrato=(0, 0)):
    """Sum of partials with an optional linear glide and vibrato (rate Hz, depth in semitones)."""
    n = seconds(duration)
    out = []
    phase = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq if freq_end is None else freq + (freq_end - freq) * i / n
        if vibrato[0]:
            f *= 2 ** (vibrato[1] * math.sin(2 * math.pi * vibrato[0] * t) / 12)
        s = 0.0
        for k, (mult, amp) in enumerate(partials):
            phase[k] += 2 * math.pi * f * mult / RATE
            s += amp * math.sin(phase[k])
        out.append(s)
    return out


def noise(duration, smoothing, seed):
    """Low-passed white noise (one-pole filter; smoothing near 1 is darker)."""
    rng = random.Random(seed)
    out, y = [], 0.0
    for _ in range(seconds(duration)):
        y = smoothing * y + (1 - smoothing) * rng.uniform(-1, 1)
        out.append(y)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def gain(samples, g):
    return [s * g for s in samples]


def note(freq, duration, decay, partials=((1, 1.0), (2, 0.3), (3, 0.1))):
    return envelope(tone(freq, duration, partials), attack=0.004, release=0.02, decay=decay)


def basso():
    return envelope(tone(98, 0.5, ((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12))), attack=0.01,
                    release=0.08, decay=0.22)


def blow():
    n = noise(0.45, 0.93, seed=7)
    swell = [math.sin(math.pi * i / len(n)) ** 2 for i in range(len(n))]
    return envelope([a * b * 3 for a, b in zip(n, swell)], attack=0.02, release=0.05)


def bottle():
    body = tone(392, 0.4, ((1, 1.0), (2, 0.08)), freq_end=415, vibrato=(5, 0.15))
    breath = gain(noise(0.4, 0.8, seed=3), 0.15)
    return envelope(mix(body, breath), attack=0.04, release=0.08, decay=0.25)


def frog():
    def croak():
        n = seconds(0.09)
        out = []
        for i in range(n):
            t = i / RATE
            am = 0.5 + 0.5 * math.sin(2 * math.pi * 45 * t)
            out.append(am * math.sin(2 * math.pi * (180 + 60 * math.sin(2 * math.pi * 12 * t)) * t))
        return envelope(out, attack=0.005, release=0.02)
    return seq(croak(), silence(0.05), croak())


def funk():
    return envelope(tone(660, 0.28, ((1, 1.0), (3, 0.25), (5, 0.1)), freq_end=330), attack=0.005,
                    release=0.04, decay=0.15)


def glass():
    return envelope(tone(1760, 0.7, ((1, 1.0), (2.76, 0.35), (5.4, 0.12))), attack=0.002,
                    release=0.05, decay=0.18)


def hero():
    notes = [523.25, 659.25, 783.99, 1046.5]
    return seq(*[note(f, 0.14 if i < 3 else 0.35, 0.1 if i < 3 else 0.18) for i, f in enumerate(notes)])


def morse():
    dit = envelope(tone(880, 0.06), attack=0.005, release=0.01)
    dah = envelope(tone(880, 0.16), attack=0.005, release=0.01)
    return seq(dit, silence(0.05), dit, silence(0.05), dah)


def ping():
    return envelope(tone(1318.5, 0.55, ((1, 1.0), (2, 0.1))), attack=0.002, release=0.05, decay=0.15)


def pop():
    return envelope(tone(420, 0.09, ((1, 1.0),), freq_end=90), attack=0.002, release=0.02, decay=0.04)


def purr():
    n = seconds(0.55)
    out = []
    for i in range(n):
        t = i / RATE
        am = 0.55 + 0.45 * math.sin(2 * math.pi * 24 * t)
        s = math.sin(2 * math.pi * 110 * t) + 0.4 * math.sin(2 * math.pi * 220 * t)
        out.append(am * s)
    return envelope(out, attack=0.05, release=0.12)


def sosumi():
    return seq(note(783.99, 0.12, 0.06, ((1, 1.0), (4, 0.2))),
               note(1046.5, 0.3, 0.1, ((1, 1.0), (4, 0.2))))


def submarine():
    ping_ = envelope(tone(587.33, 0.5, ((1, 1.0),), vibrato=(3, 0.1)), attack=0.01, release=0.1,
                     decay=0.2)
    echo = seq(silence(0.22), gain(ping_, 0.35))
    return mix(ping_, echo)


def tink():
    return envelope(tone(2093, 0.16, ((1, 1.0), (3.1, 0.2))), attack=0.001, release=0.02, decay=0.04)


SOUNDS = {
    "Basso": basso, "Blow": blow, "Bottle": bottle, "Frog": frog, "Funk": funk, "Glass": glass,
    "Hero": hero, "Morse": morse, "Ping": ping, "Pop": pop, "Purr": purr, "Sosumi": sosumi,
    "Submarine": submarine, "Tink": tink,
}


def write(name, samples):
    peak = max(abs(s) for s in samples) or 1.0
    scale = 0.7 / peak
    frames = b"".join(struct.pack("<h", int(round(s * scale * 32767))) for s in samples)
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(frames)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in SOUNDS.items():
        write(name, make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
