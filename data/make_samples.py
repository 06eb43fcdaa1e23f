#!/usr/bin/env python3
"""Synthesises the four recordings the song's samplers play.

    python3 data/make_samples.py [DIR]     (default: the folder of this script)

writes kick.wav, clap.wav, hat.wav and crash.wav: 16-bit mono PCM at
44,100 Hz, each faded to an exact zero at its last sample. Everything is
computed here from oscillators, a seeded noise source and biquad filters,
so the files come out byte for byte the same on every run. Their lengths
are part of the song's size (the build pads each to whole 320-sample
blocks of GSM 6.10), so they are asserted.
"""
import math
import os
import struct
import sys

RATE = 44100


class Noise:
    """White noise in -1..1 from a 32-bit xorshift generator (seeded, so repeatable)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


class Biquad:
    """Second-order filter in the usual cookbook forms (direct form I)."""

    def __init__(self, kind, freq, q, gain_db=0.0):
        w = 2.0 * math.pi * freq / RATE
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2.0 * q)
        if kind == "lowpass":
            b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "highpass":
            b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "bandpass":  # 0 dB at the centre
            b = [alpha, 0.0, -alpha]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "peak":
            g = 10.0 ** (gain_db / 40.0)
            b = [1 + alpha * g, -2 * cw, 1 - alpha * g]
            a = [1 + alpha / g, -2 * cw, 1 - alpha / g]
        else:
            raise ValueError(kind)
        self.b = [v / a[0] for v in b]
        self.a = [v / a[0] for v in a]
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def __call__(self, x):
        b, a = self.b, self.a
        y = b[0] * x + b[1] * self.x1 + b[2] * self.x2 - a[1] * self.y1 - a[2] * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def decay(t, tau):
    return math.exp(-t / tau)


def finish(samples, peak_db, fade_ms):
    """Normalises to a peak in dBFS and fades the tail so the last sample is exactly 0."""
    peak = max(abs(s) for s in samples)
    scale = 10.0 ** (peak_db / 20.0) / peak
    n = len(samples)
    fade = int(fade_ms * RATE / 1000)
    out = []
    for i, s in enumerate(samples):
        left = n - 1 - i
        g = 1.0 if left >= fade else 0.5 - 0.5 * math.cos(math.pi * left / fade)
        out.append(int(round(s * scale * g * 32767.0)))
    assert out[-1] == 0
    return out


def kick(n=6279):
    """Sine sweeping from 234 Hz down to F1 (43.65 Hz), a 10 ms hold and a 50 ms decay
    (a tight kick that leaves room for the sub), a 1.5 ms bright click on top, gently
    saturated."""
    noise, click_hp = Noise(0x6B1C), Biquad("highpass", 2000.0, 0.7)
    phase, out = 0.0, []
    for i in range(n):
        t = i / RATE
        f = 43.65 + 190.0 * decay(t, 0.016)
        phase += 2.0 * math.pi * f / RATE
        if t < 0.001:
            env = t / 0.001
        elif t < 0.011:
            env = 1.0
        else:
            env = decay(t - 0.011, 0.050)
        body = math.sin(phase) * env
        click = click_hp(noise.next()) * (1.0 - t / 0.0015) if t < 0.0015 else click_hp(0.0)
        out.append(math.tanh(1.4 * (body + 0.2 * click)))
    return finish(out, -0.5, 12.0)


def clap(n=5816):
    """Three quick noise bursts and a diffuse tail through two band-passes, over a 180 Hz body."""
    noise = Noise(0xC1A9)
    bands = (Biquad("bandpass", 1300.0, 1.2), Biquad("bandpass", 3500.0, 1.5))
    out = []
    for i in range(n):
        t = i / RATE
        env = sum(decay(t - start, 0.005) for start in (0.0, 0.009, 0.019) if t >= start)
        if t >= 0.028:
            env += 0.8 * decay(t - 0.028, 0.035)
        x = noise.next() * env
        body = 0.25 * math.sin(2.0 * math.pi * 180.0 * t) * decay(t, 0.030)
        out.append(0.8 * bands[0](x) + 0.7 * bands[1](x) + body)
    return finish(out, -1.0, 8.0)


def hat(n=1685):
    """Metallic closed hat: noise plus six detuned squares, through a 4-pole 7 kHz high-pass."""
    noise = Noise(0x4A75)
    hp = (Biquad("highpass", 7000.0, 0.54), Biquad("highpass", 7000.0, 1.31))
    freqs = (317.0, 471.0, 563.0, 683.0, 829.0, 1033.0)
    out = []
    for i in range(n):
        t = i / RATE
        metal = sum(1.0 if math.sin(2.0 * math.pi * f * t) >= 0.0 else -1.0 for f in freqs) / 6.0
        x = (0.6 * noise.next() + 0.5 * metal) * decay(t, 0.008)
        out.append(hp[1](hp[0](x)))
    return finish(out, -3.0, 4.0)


def crash(n=56368):
    """Impact: bright noise with three resonances, a long 380 ms wash and a 60 -> 38 Hz boom."""
    noise = Noise(0xC4A5)
    hp = (Biquad("highpass", 3500.0, 0.7), Biquad("highpass", 3500.0, 0.7))
    rings = (Biquad("peak", 5200.0, 6.0, 8.0), Biquad("peak", 7900.0, 6.0, 7.0),
             Biquad("peak", 11300.0, 5.0, 6.0))
    lp = Biquad("lowpass", 16000.0, 0.7)
    phase, out = 0.0, []
    for i in range(n):
        t = i / RATE
        x = hp[1](hp[0](noise.next()))
        for ring in rings:
            x = ring(x)
        wash = lp(x) * decay(t, 0.380) * min(1.0, t / 0.002)
        f = 38.0 + 22.0 * decay(t, 0.060)
        phase += 2.0 * math.pi * f / RATE
        boom = 0.4 * math.sin(phase) * decay(t, 0.250) * min(1.0, t / 0.004)
        out.append(wash + boom)
    return finish(out, -1.0, 150.0)


SOUNDS = (("kick.wav", kick, 6279), ("clap.wav", clap, 5816),
          ("hat.wav", hat, 1685), ("crash.wav", crash, 56368))


def write_wav(path, samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16,
                         1, 1, RATE, RATE * 2, 2, 16, b"data", len(data))
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(header + data)
    os.replace(temporary, path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make, length in SOUNDS:
        samples = make()
        assert len(samples) == length, name
        write_wav(os.path.join(folder, name), samples)


if __name__ == "__main__":
    main()
