#!/usr/bin/env python3
"""Writes the player's song, data/song.txt, from the composition below.

    python3 data/make_song.py [OUT.txt] [--bars N] [--rate HZ] [--bypass-limiter]

The song is F minor melodic techno at 128 bpm, 116 bars (3:37.5). Harmony,
motifs, the form, every instrument's sound and every automation are data in
this file; the output is plain song source (docs/song-format.md) that
`songtool build` compiles. `--bars N` writes the same song cut to its first
N bars, for quick listening while mixing. The last two options write
variants for measuring the mix (scripts/song-report), never the player's
song: `--rate 88200` the same song at another rate (the recordings
resampled), to tell aliasing from the sound; `--bypass-limiter` the master
limiter and the clipper after it left out, their gain kept but 12 dB
down (so that nothing clips), to show how much they take off
(song-report --bypassed WAV --bypassed-trim 12).

The song's shape is fixed (its size, device counts, note count, automation
points): the totals are asserted at the end, so a change to the music that
breaks one of them stops here rather than in the tests.
"""
import os
import sys
from fractions import Fraction

BARS = 116

# ---------------------------------------------------------------- harmony
# Two bars a chord. Loop A carries the intro, groove, drops and outro; loop B
# the breakdown and the break; the builds rock between Db and Eb so the drop
# lands on the tonic.
LOOP_A = ["Fm", "Fm", "Db", "Db", "Ab", "Ab", "Eb", "Eb"]
LOOP_B = ["Db", "Db", "Eb", "Eb", "Fm", "Fm", "Cm", "Cm"]
BUILD = ["Db", "Db", "Eb", "Eb", "Db", "Db", "Eb", "Eb"]


def chord(bar):
    if bar <= 32 or 57 <= bar <= 72 or 89 <= bar <= 112:
        return LOOP_A[(bar - 1) % 8]
    if 33 <= bar <= 48:  # the second pass turns to C7, the dominant, before the build
        return (LOOP_B if bar <= 40 else LOOP_B[:6] + ["C7", "C7"])[(bar - 33) % 8]
    if 49 <= bar <= 56 or 81 <= bar <= 88:
        return BUILD[(bar - 49) % 8]
    if 73 <= bar <= 80:
        return LOOP_B[(bar - 73) % 8]
    return "Fm"


# Close voicings that move by step: Fm7 -> Dbmaj7 -> Ab/Eb -> Eb keep C and Eb
# as common tones on top.
PAD = {"Fm": [53, 56, 60, 63], "Db": [49, 53, 56, 60], "Ab": [51, 56, 60, 63],
       "Eb": [51, 55, 58, 63], "Cm": [48, 55, 60, 63], "C7": [48, 55, 60, 64]}
SUB_ROOT = {"Fm": 17, "Db": 25, "Ab": 20, "Eb": 27, "Cm": 24, "C7": 24}
# Arpeggio cell: root, 5th, 3rd, 7th, 5th, octave, 7th, 10th (Ab ends on its
# 5th to stay under the top note).
ARP = {"Fm": [53, 60, 56, 63, 60, 65, 63, 68], "Db": [49, 56, 53, 60, 56, 61, 60, 65],
       "Ab": [56, 63, 60, 67, 63, 68, 67, 63], "Eb": [51, 58, 55, 61, 58, 63, 61, 67],
       "Cm": [48, 55, 51, 58, 55, 60, 58, 63], "C7": [48, 55, 52, 58, 55, 60, 58, 64]}
# Lead: a two-bar call and answer, step:length in sixteenths.
LEAD_RHYTHM = [[(1, 3), (4, 2), (7, 2), (9, 4), (13, 3)],
               [(1, 6), (7, 2), (9, 4), (13, 2), (15, 2)]]
# The second drop's first half: the same notes, pushed off the beat.
LEAD_RHYTHM_B = [[(1, 2), (3, 2), (5, 4), (11, 2), (13, 4)],
                 [(1, 4), (5, 2), (7, 2), (9, 6), (15, 2)]]
LEAD_NOTES = {"Fm": [60, 63, 65, 68, 67, 65, 63, 60, 63, 65],
              "Db": [68, 65, 63, 65, 60, 65, 63, 60, 56, 58],
              "Ab": [63, 65, 68, 67, 65, 63, 60, 63, 58, 60],
              "Eb": [58, 60, 63, 65, 63, 67, 65, 63, 60, 58],
              "Cm": [60, 63, 65, 67, 63, 65, 63, 60, 58, 55],
              "C7": [60, 64, 67, 64, 60, 67, 65, 64, 60, 55]}
# Second drop: the answer climbs instead of falling back, past Ab for the first
# time, to Bb and the high C at the song's climax.
LEAD_NOTES_LIFT = {"Fm": [60, 63, 65, 68, 67, 65, 67, 68, 70, 72],
                   "Db": [68, 65, 63, 65, 60, 65, 68, 70, 72, 70],
                   "Ab": [63, 65, 68, 67, 65, 68, 70, 72, 70, 68],
                   "Eb": [58, 60, 63, 65, 63, 67, 68, 70, 67, 63]}
# The lead's notes are written an octave below where they sound (its synth
# transposes them two octaves), so that the climax stays inside the song's
# note range.
LEAD_WRITTEN = -12
# Bell: the top three pad notes, falling, rising in the chord's second bar.
BELL = {c: sorted(PAD[c][1:], reverse=True) for c in PAD}

# ---------------------------------------------------------------- notes
notes = {}  # track name -> [(bar, step, length in steps, note)]


def add(track, bar, step, length, note):
    notes.setdefault(track, []).append((bar, step, length, note))


def bars(*ranges):
    for first, last in ranges:
        yield from range(first, last + 1)


def compose():
    drums, builds = ((17, 32), (57, 72), (89, 112)), (49, 81)
    for b in bars((1, 16), *drums):
        for s in (1, 5, 9, 13):
            add("kick", b, s, 2, 36)
    add("kick", 113, 1, 4, 36)
    # A kick pickup on the last sixteenth: at the end of each eight-bar phrase,
    # every other bar in the second drop and the outro.
    for b in (24, 32, 64, 72) + tuple(range(90, 113, 2)):
        add("kick", b, 16, 1, 36)
    for b in bars((9, 32), (57, 72), (89, 108)):
        for s in (5, 13):
            add("clap", b, s, 2, 39)
    for b in (24, 64, 72, 96, 104, 108):  # a clap flam into the next phrase
        for s in (15, 16):
            add("clap", b, s, 1, 39)
    for b in bars((5, 16), (105, 112)):
        for s in (4, 8, 12, 16):
            add("hat", b, s, 1, 42)
    for b in bars((17, 32)):
        for s in range(2, 17, 2):
            add("hat", b, s, 1, 42)
    # In the drops the hats leave two sixteenths out and double two (a second
    # hit on the same sample adds 6 dB): the accents fall on the last
    # sixteenth of beats one and three, pulling into two and four.
    for b in bars((57, 72), (89, 104)):
        for s in (2, 4, 8, 10, 12, 16):
            add("hat", b, s, 1, 42)
        for s in (4, 12):
            add("hat", b, s, 1, 44)
    for b in (17, 33, 57, 73, 89, 105, 113):
        add("crash", b, 1, 8, 49)
    # Open hats on the off-beat eighths; in the drops those on beats one and
    # three are choked (released after a 64th), so beats two and four ring.
    for b in bars((5, 32), (57, 72), (89, 112)):
        for s in (3, 7, 11, 15):
            choke = (57 <= b <= 104) and s in (3, 11)
            add("openhat", b, s, Fraction(1, 4) if choke else 1, 60)
    for b in bars((57, 72), (89, 104)):  # the ride carries both drops, long on the one and the three
        for s in (1, 5, 9, 13):
            add("ride", b, s, 2 if s in (1, 9) else Fraction(1, 2), 61)
    for b in bars((17, 32), (57, 72)):
        for s, n in ((4, 60), (11, 53), (14, 60)):
            add("perc", b, s, 1, n)
    for b in bars((89, 104)):  # the second drop's own percussion pattern
        for s, n in ((4, 60), (7, 65), (11, 53), (14, 60)):
            add("perc", b, s, 1, n)
    add("tom", 16, 15, 1, 48)
    add("tom", 16, 16, 1, 44)
    for b in (32, 72, 104):
        for s, n in zip(range(11, 17), (53, 53, 48, 48, 44, 41)):
            add("tom", b, s, 1, n)
    for first in builds:
        build(first, second=first > 49)
    for b in bars(*drums):  # the sub holds from the off-beat over the next kick, which ducks it
        root = SUB_ROOT[chord(b)]
        if b > 112:
            continue
        for s in (3, 7, 11, 15):
            if 97 <= b <= 104:  # the climax rolls: root, then its octave
                add("sub", b, s, 1, root)
                add("sub", b, s + 1, 3, root + 12)
            else:
                add("sub", b, s, 4 if b < 112 or s < 15 else 2, root)
    add("sub", 113, 1, 8, 17)
    for b in bars((25, 32), (57, 72), (89, 104)):
        root = SUB_ROOT[chord(b)] + 12
        for s in range(2, 17, 2):
            add("bass", b, s, 1, root + 12 if s == 16 else root)
    pad()
    for b in bars((65, 72), (89, 104)):
        for s in (4, 11):
            for n in PAD[chord(b)]:
                add("stab", b, s, 2, n)
    for b in bars((41, 56)):
        for s in range(1, 17):
            add("pluck", b, s, 1, ARP[chord(b)][(s - 1) % 8])
    for b in bars((57, 84), (89, 104)):
        for s in range(1, 17, 2):
            add("pluck", b, s, 2, ARP[chord(b)][(s - 1) % 8])
    for b in bars((85, 88)):
        for s in range(1, 17):
            add("pluck", b, s, 1, ARP[chord(b)][(s - 1) % 8])
    lead()
    for b in bars((33, 40), (73, 80), (89, 104)):
        c = chord(b)
        ring = BELL[c] if (b - 1) % 2 == 0 else BELL[c][::-1]
        for s, n in zip((1, 7, 12), ring):
            add("bell", b, s, 5, n)
    for b in builds:
        add("riser", b, 1, 7 * 16 + 12, 41)
    for b, n, length in ((1, 41, 8), (9, 44, 8), (33, 37, 16), (73, 37, 8), (105, 41, 8), (113, 41, 2)):
        add("atmos", b, 1, length * 16, n)


def build(first, second):
    """Eight bars that rise into a drop: each pair of bars adds a layer, the
    high-pass sweeps take the low end away in the last four, and the last
    beat is tails only. The second build is built otherwise: hats on the
    off-beat eighths, the kick four to the floor for longer, the
    percussion, and a roll in triplets."""
    f = first
    hats = (3, 7, 11, 15) if second else (4, 8, 12, 16)
    for b in bars((f, f + 5)):
        for s in hats:
            add("hat", b, s, 1, 42)
    half = ((f + 2, f + 3),) if not second else ()
    floor = ((f + 4, f + 6),) if not second else ((f + 2, f + 6),)
    for b in bars(*half):
        for s in (1, 9):
            add("kick", b, s, 2, 36)
    for b in bars(*floor):
        for s in (1, 5, 9, 13):
            add("kick", b, s, 2, 36)
    for s in ((1, 5) if not second else (1, 5, 9, 11)):
        add("kick", f + 7, s, 1, 36)
    for b in bars((f + 2, f + 5)):
        for s in (5, 13):
            add("clap", b, s, 2, 39)
    for b in bars((f + 4, f + 5 if not second else f + 6)):
        for s in (3, 7, 11, 15):
            add("openhat", b, s, 1, 60)
            add("sub", b, s, 4 if s < 15 or b < f + 5 + second else 2, SUB_ROOT[chord(b)])
    if second:
        for b in bars((f + 4, f + 5)):
            for s, n in ((4, 60), (11, 53), (14, 60)):
                add("perc", b, s, 1, n)
        for s in range(1, 17, 2):
            add("snare", f + 5, s, 1, 53)
        for k in range(12):
            add("snare", f + 6, 1 + Fraction(4, 3) * k, Fraction(4, 3), 53)
        for s in range(1, 13):
            add("snare", f + 7, s, 1, 53)
        return
    for b in (f + 4, f + 5):  # eighths, sixteenths, then a last rush that stops short
        for s in range(1, 17, 2):
            add("snare", b, s, 1, 53)
    for s in range(1, 17):
        add("snare", f + 6, s, 1, 53)
    for s in range(1, 13):
        add("snare", f + 7, s, 1, 53)


def pad():
    """A chord every two bars, each held to the next. In the groove and the
    drops the chords are pushed: struck an eighth early, on the "and" of the
    bar before."""
    starts = [((b, 1), PAD[chord(b)]) for b in range(9, 113, 2)] + [((113, 1), PAD["Fm"])]
    pushed = [((b - 1, 15) if 17 <= b <= 32 or 57 <= b <= 72 or 89 <= b <= 104 else (b, 1), n) for (b, _), n in starts]
    for i, ((b, s), chord_notes) in enumerate(pushed):
        end = pushed[i + 1][0] if i + 1 < len(pushed) else (115, 1)
        length = (end[0] - b) * 16 + end[1] - s
        for n in chord_notes:
            add("pad", b, s, length, n)


def lead():
    """The hook: over the breakdown and the first drop in its first rhythm,
    once more quietly before the second build, in a second rhythm over the
    second drop's first half, and climbing to the high C at the climax."""
    for b in bars((41, 48), (57, 72), (77, 80), (89, 104)):
        c, half = chord(b), (b - 1) % 2
        table = LEAD_NOTES_LIFT if b >= 97 else LEAD_NOTES
        rhythm = LEAD_RHYTHM_B if 89 <= b <= 96 else LEAD_RHYTHM
        for i, (s, length) in enumerate(rhythm[half]):
            add("lead", b, s, length, table[c][5 * half + i] + LEAD_WRITTEN)


# ---------------------------------------------------------------- sound
def fm(**settings):
    return ("fm", settings)


def sub(**settings):
    return ("subtractive", settings)


def eq(**settings):
    return ("eq", settings)


def dist(**settings):
    settings.setdefault("shape", "boost")  # a boosted clip unless a fold is asked for
    return ("distortion", settings)


def crush(**settings):
    return ("bitcrusher", settings)


def delay(**settings):
    return ("delay", settings)


def comp(**settings):
    return ("compressor", settings)


def reverb(**settings):
    return ("reverb", settings)


def sampler(wav):
    return ("sampler", {"sample": wav})


def coarse_fm(ratio):
    """op1Coarse/op2Coarse for a whole-number frequency ratio."""
    return "%.6f" % ((ratio - 0.5) / 32.99)


def coarse_sub(semitones):
    return "%.6f" % ((semitones + 0.5) / 24.99)


def hz(f):
    return "%g Hz" % f


def ms(t):
    return "%g ms" % t


def db(g):
    return "%g dB" % g


# Every track: name, gain, inputs [(track, gain)], side-chain sources, devices
# [(name, (type, settings))]. Devices are named where a track has two of a
# kind or where an automation needs them.
TRACKS = [
    ("kick", 0.28, [], [], [
        ("sampler", sampler("kick.wav")),
        ("eq1", eq(highPassFreq=hz(32), highPassQ=0.7, band1Freq=hz(50), band1Gain=db(-6),
                   band2Freq=hz(250), band2Gain=db(-4), band2Q=1.5, band3Freq=hz(4000), band3Gain=db(2))),
        ("distortion", dist(drive=0.25, threshold=0.7, mix=0.3)),
        ("eq2", eq(lowPassFreq=hz(12000), lowPassQ=0.7)),
    ]),
    ("clap", 0.38, [], [], [
        ("sampler", sampler("clap.wav")),
        ("eq1", eq(highPassFreq=hz(200), highPassQ=0.7, band1Freq=hz(500), band1Gain=db(-2),
                   band2Freq=hz(1200), band2Gain=db(3))),
        ("compressor", comp(threshold=db(-12), ratio=4, attackTime=ms(1), releaseTime=ms(60), outputGain=db(4))),
        ("distortion", dist(drive=0.25, threshold=0.7, mix=0.3)),
        ("eq2", eq(band1Freq=hz(8000), band1Gain=db(2), lowPassFreq=hz(14000), lowPassQ=0.7)),
    ]),
    ("hat", 0.2, [], [], [
        ("sampler", sampler("hat.wav")),
        ("eq", eq(highPassFreq=hz(6000), highPassQ=0.7, band1Freq=hz(10000), band1Gain=db(2), lowPassFreq=hz(15000),
                  lowPassQ=0.7)),
        ("bitcrusher", crush(bitReduction=0.3, rateReduction=0, mix=0.5)),
    ]),
    ("crash", 0.38, [], [], [
        ("sampler", sampler("crash.wav")),
        ("eq1", eq(highPassFreq=hz(30), highPassQ=0.7, band1Freq=hz(2000), band1Gain=db(-3))),
        ("eq2", eq(band1Freq=hz(9000), band1Gain=db(2), lowPassFreq=hz(16000), lowPassQ=0.7)),
    ]),
    ("openhat", 0.75, [], [], [
        ("fm", fm(op1Harmonics=0, op1Coarse=coarse_fm(7), op1Fine=0.5 + 0.13 ** (1 / 3) / 2, op1Feedback=0,
                  modDepth=0.42, op1Decay=ms(60), op1Sustain=0.25, op1Release=ms(60),
                  op2Harmonics=0, op2Coarse=coarse_fm(1), op2Fine=0.5 + 0.41 ** (1 / 3) / 2, op2Feedback=0.15,
                  op2Decay=ms(60), op2Sustain=0, op2Release=ms(60), volume=1, voiceCount="2 voices",
                  voiceDetune="0.3 st", voiceSpread=0.85, pitchOffset="12 st")),
        ("eq", eq(highPassFreq=hz(7000), highPassQ=0.7, band1Freq=hz(11000), band1Gain=db(2),
                  lowPassFreq=hz(18000), lowPassQ=0.7)),
    ]),
    ("ride", 0.85, [], [], [
        ("fm", fm(op1Harmonics=0, op1Coarse=coarse_fm(4), op1Fine=0.5 + 0.73 ** (1 / 3) / 2, op1Feedback=0,
                  modDepth=0.45, op1Decay=ms(300), op1Sustain=0.2, op1Release=ms(200),
                  op2Harmonics=0, op2Coarse=coarse_fm(1), op2Decay=ms(700), op2Sustain=0, op2Release=ms(300),
                  volume=0.9, voiceCount="2 voices", voiceDetune="0.25 st", voiceSpread=0.2,
                  pitchOffset="12 st")),
        ("eq", eq(highPassFreq=hz(3500), highPassQ=0.7, band1Freq=hz(6000), band1Gain=db(-3), band1Q=2,
                  lowPassFreq=hz(16000), lowPassQ=0.7)),
    ]),
    ("perc", 0.35, [], [], [
        ("fm", fm(op1Coarse=coarse_fm(1), op1Fine=0.5 + 0.5 ** (1 / 3) / 2, op1Feedback=0.2, modDepth=0.45,
                  op1Decay=ms(25), op1Sustain=0, op1Release=ms(20),
                  op2Coarse=coarse_fm(1), op2Decay=ms(90), op2Sustain=0, op2Release=ms(30),
                  volume=1, voiceSpread=0.15, pitchOffset="12 st")),
        ("bitcrusher", crush(bitReduction=0.55, rateReduction=0, mix=0.5)),
        ("distortion", dist(drive=0.3, threshold=0.6, mix=0.4)),
        ("eq", eq(highPassFreq=hz(200), highPassQ=0.7, band1Freq=hz(2500), band1Gain=db(3))),
    ]),
    ("tom", 0.6, [], [], [
        ("fm", fm(op1Coarse=coarse_fm(1), op1Feedback=0.25, modDepth=0.35, op1Decay=ms(40), op1Sustain=0,
                  op1Release=ms(30), op2Coarse=coarse_fm(1), op2Decay=ms(260), op2Sustain=0, op2Release=ms(120),
                  volume=1)),
        ("distortion", dist(drive=0.35, threshold=0.6, mix=0.4)),
        ("eq", eq(highPassFreq=hz(50), highPassQ=0.7, band1Freq=hz(120), band1Gain=db(3),
                  band2Freq=hz(4000), band2Gain=db(2))),
    ]),
    ("snare", 0.26, [], [], [
        ("subtractive", sub(osc1Shape=0.5, osc1Level=0.6, noiseLevel=0.9, filterType="band", cutoff=hz(2200),
                            filterDamping=0.8, filterEnvAmount=0.5 + 4000 / 39960, ampDecay=ms(110), ampSustain=0,
                            ampRelease=ms(60), filterDecay=ms(60), filterSustain=0, filterRelease=ms(40),
                            volume=0.45, pitchDecay=ms(30), pitchSustain=0, pitchRelease=ms(20),
                            pitchEnvAmount="12 st")),
        ("bitcrusher", crush(bitReduction=0.45, rateReduction=0, mix=0.35)),
        ("distortion", dist(drive=0.3, threshold=0.6, mix=0.4)),
        ("eq", eq(highPassFreq=hz(180), highPassQ=0.7, band1Freq=hz(220), band1Gain=db(2),
                  band2Freq=hz(5000), band2Gain=db(3), lowPassFreq=hz(15000), lowPassQ=0.7)),
    ]),
    ("sub", 0.9, [], ["kick"], [
        ("fm", fm(op1Coarse=coarse_fm(2), modDepth=0.18, op1Decay=ms(120), op1Sustain=0.4, op1Release=ms(60),
                  op2Coarse=coarse_fm(1), op2Attack=ms(3), op2Decay=ms(200), op2Sustain=0.85, op2Release=ms(40),
                  volume=1, pitchOffset="12 st")),
        ("eq1", eq(highPassFreq=hz(22), highPassQ=0.7, band1Freq=hz(43.65), band1Gain=db(3), band1Q=3,
                   band2Freq=hz(75), band2Gain=db(-2), lowPassFreq=hz(140), lowPassQ=0.7)),
        ("distortion", dist(drive=0.45, threshold=0.95, mix=0.08)),
        ("eq2", eq(highPassFreq=hz(30), highPassQ=0.7, lowPassFreq=hz(400), lowPassQ=0.7)),
        ("compressor", comp(sideChain="on", threshold=db(-25), ratio=2, attackTime=ms(0.2),
                            releaseTime=ms(450))),
    ]),
    ("bass", 0.7, [], [], [
        ("subtractive", sub(osc2Shape=1, osc2Width=0.35, osc2Level=0.7, osc2Fine="0.07 st",
                            osc3Level=0.4, osc3Coarse=coarse_sub(12), cutoff=hz(380), filterDamping=0.65,
                            filterEnvAmount=0.5 + 2400 / 39960, ampAttack=ms(2), ampDecay=ms(160), ampSustain=0.6,
                            ampRelease=ms(50), filterDecay=ms(140), filterSustain=0, filterRelease=ms(60),
                            volume=0.42, pitchOffset="12 st")),
        ("eq1", eq(highPassFreq=hz(90), highPassQ=0.7, band1Freq=hz(350), band1Gain=db(1.5))),
        ("distortion", dist(drive=0.35, threshold=0.6, mix=0.4)),
        ("eq2", eq(band1Freq=hz(1200), band1Gain=db(2), lowPassFreq=hz(6000), lowPassQ=0.7)),
        ("compressor", comp(threshold=db(-15), ratio=4, attackTime=ms(3), releaseTime=ms(80), outputGain=db(3))),
    ]),
    ("pad", 0.28, [], ["kick"], [
        ("subtractive", sub(osc2Level=1, osc2Fine="0.12 st", osc3Shape=1, osc3Width=0.4, osc3Level=0.5,
                            osc3Coarse=coarse_sub(12), noiseLevel=0.08, cutoff=hz(500), filterDamping=0.75,
                            filterEnvAmount=0.5 + 2000 / 39960, ampAttack=ms(900), ampDecay=ms(1000),
                            ampSustain=0.85, ampRelease=ms(1600), filterAttack=ms(1200), filterDecay=ms(2000),
                            filterSustain=0.6, filterRelease=ms(1500), volume=0.28, voiceCount="4 voices",
                            voiceDetune="0.2 st", voiceSpread=1, vibratoFreq="%g rad/s" % (2 * 3.14159265 * 4),
                            vibratoAmount="0.04 st", pitchOffset="%g norm" % (-0.2 / 48))),
        ("eq1", eq(highPassFreq=hz(180), highPassQ=0.7, band1Freq=hz(450), band1Gain=db(-2))),
        ("distortion", dist(drive=0.22, mix=0.2)),
        ("compressor", comp(sideChain="on", threshold=db(-20), ratio=3, attackTime=ms(0.2), releaseTime=ms(1200),
                            outputGain=db(0))),
        ("eq2", eq(band1Freq=hz(8000), band1Gain=db(2), lowPassFreq=hz(15000), lowPassQ=0.7)),
    ]),
    ("stab", 1.1, [], [], [
        ("subtractive", sub(osc2Level=1, osc2Fine="0.15 st", cutoff=hz(900), filterDamping=0.55,
                            filterEnvAmount=0.5 + 8800 / 39960, ampDecay=ms(220), ampSustain=0, ampRelease=ms(120),
                            filterDecay=ms(150), filterSustain=0, filterRelease=ms(100), volume=0.3,
                            voiceCount="5 voices", voiceDetune="0.18 st", voiceSpread=1,
                            pitchOffset="%g st" % (12 - 0.18 / 2))),
        ("distortion", dist(drive=0.25, threshold=0.65, mix=0.35)),
        ("eq1", eq(highPassFreq=hz(250), highPassQ=0.7, band1Freq=hz(500), band1Gain=db(-2))),
        ("delay", delay(leftSteps="3 steps", rightSteps="3 steps", rightOffset="12 ms", highPassFreq=hz(400),
                        lowPassFreq=hz(4000), feedback=0.35, crossFeed=0.5, mix=0.22)),
        ("compressor", comp(threshold=db(-14), ratio=3, attackTime=ms(2), releaseTime=ms(100), outputGain=db(2))),
        ("eq2", eq(band1Freq=hz(2500), band1Gain=db(-2), band1Q=2)),
    ]),
    ("pluck", 0.4, [], [], [
        ("fm", fm(op1Harmonics=0.2, op1Coarse=coarse_fm(3), op1Feedback=0.1, modDepth=0.18, op1Decay=ms(180),
                  op1Sustain=0.1, op1Release=ms(120), op2Coarse=coarse_fm(1), op2Decay=ms(260), op2Sustain=0.15,
                  op2Release=ms(150), volume=1, voiceCount="3 voices", voiceDetune="0.08 st", voiceSpread=1,
                  pitchOffset="%g st" % (12 - 0.08 / 2))),
        ("eq1", eq(highPassFreq=hz(180), highPassQ=0.7, band1Freq=hz(3000), band1Gain=db(2))),
        ("delay", delay(leftSteps="3 steps", rightSteps="4 steps", highPassFreq=hz(300), lowPassFreq=hz(5000),
                        feedback=0.42, crossFeed=0.6, mix=0.35)),
        ("compressor", comp(inputGain=db(6), threshold=db(-12), ratio=4, attackTime=ms(5), releaseTime=ms(120))),
        ("eq2", eq(band1Freq=hz(450), band1Gain=db(-3), band1Q=1.5, lowPassFreq=hz(16000), lowPassQ=0.7)),
    ]),
    ("drums", 1, ["kick", "clap", "hat", "openhat", "ride", "perc", "tom", "snare"], [], []),
    ("drumfx", 1, ["drums"], [], [
        ("eq1", eq(highPassQ=0.7, band1Freq=hz(60), band1Gain=db(0), band2Freq=hz(400), band2Gain=db(-2),
                   lowPassFreq=hz(300), lowPassQ=0.7)),
        ("compressor", comp(threshold=db(-14), ratio=4, attackTime=ms(2), releaseTime=ms(120), outputGain=db(6))),
        # The drum bus clipper: the kick's and clap's first milliseconds go
        # over 0.5 and are cut there, so that the master limiter has little
        # left to catch.
        ("distortion", dist(drive=0.2, threshold=0.5, fold=0, mix=1, shape="fold")),
        ("eq2", eq(band1Freq=hz(9000), band1Gain=db(2), lowPassFreq=hz(16000), lowPassQ=0.7)),
    ]),
    ("basses", 1, ["sub", "bass"], [], []),
    ("lead", 0.66, [], [], [
        ("subtractive", sub(osc2Level=0.55, osc2Coarse=coarse_sub(12), osc3Level=0.8, osc3Fine="0.1 st",
                            cutoff=hz(700), filterDamping=0.7, filterEnvAmount=0.5 + 3200 / 39960,
                            ampAttack=ms(5), ampDecay=ms(400), ampSustain=0.75, ampRelease=ms(220),
                            filterAttack=ms(5), filterDecay=ms(300), filterSustain=0.3, filterRelease=ms(200),
                            volume=0.3, voiceCount="5 voices", voiceDetune="0.15 st", voiceSpread=1,
                            vibratoFreq="%g rad/s" % (2 * 3.14159265 * 5.2), vibratoAmount="0.12 st",
                            pitchOffset="%g st" % (24 - 0.15 / 2))),
        ("eq1", eq(highPassFreq=hz(200), highPassQ=0.7, band1Freq=hz(3000), band1Gain=db(2))),
        ("distortion", dist(drive=0.3, threshold=0.75, fold=0.2, mix=0.25, shape="fold")),
        ("delay", delay(leftSteps="3 steps", rightSteps="4 steps", highPassFreq=hz(350), lowPassFreq=hz(4500),
                        feedback=0.3, crossFeed=0.35, mix=0.25)),
        ("compressor", comp(threshold=db(-16), ratio=3, attackTime=ms(8), releaseTime=ms(150), outputGain=db(3))),
        ("eq2", eq(band1Freq=hz(500), band1Gain=db(-2), lowPassFreq=hz(14000), lowPassQ=0.7)),
    ]),
    ("bell", 2.6, [], [], [
        ("fm", fm(op1Coarse=coarse_fm(3), op1Fine=0.5 + 0.5 ** (1 / 3) / 2, modDepth=0.4, op1Decay=ms(600),
                  op1Sustain=0, op1Release=ms(400), op2Coarse=coarse_fm(1), op2Attack=ms(2), op2Decay=ms(1500),
                  op2Sustain=0, op2Release=ms(800), volume=0.9, voiceSpread=0.6,
                  vibratoFreq="%g rad/s" % (2 * 3.14159265 * 5), vibratoAmount="0.05 st", pitchOffset="24 st")),
        ("eq1", eq(highPassFreq=hz(400), highPassQ=0.7, band1Freq=hz(2500), band1Gain=db(-2), band1Q=2)),
        ("delay", delay(leftSteps="6 steps", rightSteps="4 steps", highPassFreq=hz(500), lowPassFreq=hz(6000),
                        feedback=0.45, crossFeed=0.3, mix=0.3)),
        ("reverb", reverb(roomSize="small", mix=0.3)),
        ("eq2", eq(lowPassFreq=hz(12000), lowPassQ=0.7)),
    ]),
    ("riser", 0.36, [], [], [
        ("subtractive", sub(osc2Level=1, osc2Fine="0.3 st", noiseLevel=0.8, filterType="band", cutoff=hz(300),
                            filterDamping=0.45, ampAttack=ms(4500), ampDecay=ms(1000), ampSustain=1,
                            ampRelease=ms(80), volume=0.35, voiceCount="3 voices", voiceDetune="0.4 st",
                            voiceSpread=1)),
        ("bitcrusher", crush(bitReduction=0.35, mix=0.5)),
        ("distortion", dist(threshold=0.5, fold=0.4, mix=0.5, shape="fold")),
        ("eq1", eq(highPassFreq=hz(150), highPassQ=0.7)),
        ("eq2", eq(band1Freq=hz(6000), band1Gain=db(-2), lowPassFreq=hz(10000), lowPassQ=0.7)),
    ]),
    ("atmos", 0.08, [], [], [
        ("subtractive", sub(osc1Shape=1, osc1Width=0.3, osc2Level=1, osc2Fine="0.06 st", noiseLevel=0.15,
                            cutoff=hz(1800), filterDamping=0.8, ampAttack=ms(2500), ampDecay=ms(2000),
                            ampSustain=0.8, ampRelease=ms(3000), volume=0, voiceCount="3 voices",
                            voiceDetune="0.12 st", voiceSpread=0.9,
                            vibratoFreq="%g rad/s" % (2 * 3.14159265 * 3), vibratoAmount="0.08 st",
                            pitchOffset="%g st" % (12 - 0.12 / 2))),
        ("bitcrusher", crush(bitReduction=0.5, rateReduction=0)),
        ("eq1", eq(highPassFreq=hz(120), highPassQ=0.7, band1Freq=hz(700), band1Gain=db(9), band1Q=4,
                   band2Freq=hz(1150), band2Gain=db(7), band2Q=5, band3Freq=hz(3000), band3Gain=db(-6))),
        ("eq2", eq(highPassFreq=hz(180), highPassQ=0.7, band1Freq=hz(2600), band1Gain=db(4), band1Q=6,
                   lowPassFreq=hz(5000), lowPassQ=0.7)),
    ]),
    ("music", 1, ["pad", "stab", "pluck", "lead", "bell"], [], []),
    ("musicfx", 1, ["music"], [], [
        ("eq1", eq(highPassQ=0.7, band1Freq=hz(400), band1Gain=db(1), band1Q=0.7)),
        ("compressor", comp(threshold=db(-14), ratio=2, attackTime=ms(15), releaseTime=ms(200), outputGain=db(-2))),
        ("distortion", dist(threshold=0.94, mix=0.06)),
        ("eq2", eq(band1Freq=hz(5000), band1Gain=db(1.5), lowPassFreq=hz(18000), lowPassQ=0.7)),
    ]),
    ("fx", 1, ["crash", "riser", "atmos"], [], []),
    ("space", 3, [("clap", 0.18), ("perc", 0.15), ("pad", 0.22), ("stab", 0.15), ("pluck", 0.20),
                  ("lead", 0.18), ("atmos", 0.25)], [], [
        ("eq1", eq(highPassFreq=hz(300), highPassQ=0.7, band1Freq=hz(600), band1Gain=db(-3),
                   lowPassFreq=hz(9000), lowPassQ=0.7)),
        ("reverb", reverb(roomSize="large", mix=1)),
        ("eq2", eq(highPassFreq=hz(250), highPassQ=0.7, band1Freq=hz(3000), band1Gain=db(-2), band1Q=2,
                   lowPassFreq=hz(10000), lowPassQ=0.7)),
    ]),
    ("mastering", 1, ["drumfx", "basses", "musicfx", "fx", "space"], [], [
        ("eq1", eq(highPassFreq=hz(25), highPassQ=0.7, band1Freq=hz(400), band1Gain=db(1), band1Q=0.7)),
        # A light glue, so that the sections keep their levels apart; the
        # limiter takes off under 1 dB on average in the drops, and the
        # clipper under its ceiling cuts the short overs it lets through, low
        # enough that the peaks between samples stay under -1.5 dBTP.
        ("glue", comp(threshold=db(-14), ratio=2.3, attackTime=ms(3), releaseTime=ms(150), outputGain=db(7.6))),
        ("eq2", eq(band1Freq=hz(10000), band1Gain=db(1.5), lowPassFreq=hz(17000), lowPassQ=0.7)),
        ("limiter", comp(inputGain=db(0), threshold=db(-2), ratio=20, attackTime=ms(0.2), releaseTime=ms(25),
                         outputGain=db(0))),
        ("clipper", dist(drive=0.2, threshold=0.665, mix=1, shape="fold")),
    ]),
    ("master", 1, ["mastering"], [], []),
]


# ---------------------------------------------------------------- automation
def geometric(a, b, fraction):
    return a * (b / a) ** fraction


def ramp(points, first_bar, last_bar, a, b, step=1, curve=geometric):
    span = last_bar - first_bar
    for bar in range(first_bar, last_bar + 1, step):
        points.append(((bar, 1), curve(a, b, (bar - first_bar) / span)))


def linear(a, b, fraction):
    return a + (b - a) * fraction


def sweep_up(shape):
    """Build sweeps of a high-pass, (bar of the build, Hz) from its first bar:
    up over the build, a jump back to 20 Hz at the drop."""
    points = []
    for build in (49, 81):
        for bar, f in shape + [(8, 20)]:
            points.append(((build + bar, 1), f))
    return points


def automations():
    auto = []

    def add_auto(track, device, parameter, points, unit=""):
        auto.append((track, device, parameter, points, unit))

    drum_lp = []
    ramp(drum_lp, 1, 17, 300.0, 20000.0)
    ramp(drum_lp, 105, 113, 20000.0, 1000.0)
    add_auto("drumfx", "eq1", "lowPassFreq", drum_lp, "Hz")
    # The kick comes back thin and fills out only at the drop.
    add_auto("drumfx", "eq1", "highPassFreq", sweep_up([(0, 20), (2, 300), (4, 300), (5, 330), (6, 400), (8, 500)]),
             "Hz")

    bass_cut = []
    for first in list(range(25, 33, 2)) + list(range(57, 73, 2)) + list(range(89, 105, 2)):
        bass_cut += [((first, 1), 380.0), ((first + 1, 1), 1800.0 if first >= 89 else 950.0),
                     ((first + 1, 13), 420.0)]
    add_auto("bass", "subtractive", "cutoff", bass_cut, "Hz")

    def pad_cut(bar):
        if bar < 33:
            return geometric(500.0, 1500.0, (bar - 13) / 20)
        if bar < 49:
            return 1500.0 if bar < 41 else 2200.0
        if bar in (49, 53, 81, 85):
            return 4000.0 if bar in (53, 85) else 1200.0
        if bar < 73:
            return 3000.0
        if 89 <= bar < 105:
            return 5000.0
        if bar < 81:
            return 1800.0
        return 2500.0
    add_auto("pad", "subtractive", "cutoff", [((b, 1), pad_cut(b)) for b in range(13, 106, 4)], "Hz")

    def pluck_depth(bar):
        if bar < 57:
            return linear(0.18, 0.40, (bar - 49) / 6)
        if bar < 73:
            return 0.30
        if bar < 81:
            return 0.22
        if bar < 89:
            return linear(0.22, 0.45, (bar - 81) / 6) if bar <= 87 else 0.45
        return 0.42
    # A point every two bars while the index moves; where it holds (the
    # drops, the break), fewer points carry it.
    holds = set(range(59, 71, 4)) | {75, 77} | set(range(91, 103, 2))
    depth_bars = [b for b in range(49, 104, 2) if b not in holds]
    add_auto("pluck", "fm", "modDepth", [((b, 1), round(min(pluck_depth(b), 0.45), 4)) for b in depth_bars])

    echo = {41: 0.35, 49: 0.4, 56: 0.5, 57: 0.2, 72: 0.2, 73: 0.45, 80: 0.45, 81: 0.4, 88: 0.5, 89: 0.2,
            104: 0.2, 105: 0.35}
    add_auto("pluck", "delay", "mix", [((b, 1), v) for b, v in echo.items()])

    lead_cut = {41: 1200, 43: 1500, 45: 1900, 47: 2400, 48: 2400, 57: 3500, 65: 5000, 72: 5000, 73: 1200,
                77: 700, 79: 800, 80: 1000, 89: 3500, 97: 5000, 104: 5000, 105: 2000}
    add_auto("lead", "subtractive", "cutoff", [((b, 1), f) for b, f in lead_cut.items()], "Hz")

    throws = []
    for bar in (48, 64, 72, 80, 96, 104):
        throws += [((bar, 9), 0.3), ((bar, 13), 0.7), ((bar + 1, 5), 0.3)]
    add_auto("lead", "delay", "feedback", throws)

    riser_cut, riser_pitch, riser_rate, riser_drive = [], [], [], []
    for first in (49, 81):
        ramp(riser_cut, first, first + 7, 300.0, 6000.0)
        riser_cut.append(((first + 7, 13), 9000.0))
        riser_pitch += [((first, 1), 0.0), ((first + 7, 13), 12.0), ((first + 8, 1), 0.0)]
        riser_rate += [((first, 1), 0.0), ((first + 4, 1), 0.1), ((first + 7, 1), 0.35), ((first + 7, 13), 0.6)]
        riser_drive += [((first, 1), 0.2), ((first + 6, 1), 0.3), ((first + 7, 13), 0.45)]
    add_auto("riser", "subtractive", "cutoff", riser_cut, "Hz")
    add_auto("riser", "subtractive", "pitchOffset", riser_pitch, "st")
    add_auto("riser", "bitcrusher", "rateReduction", riser_rate)
    add_auto("riser", "distortion", "drive", riser_drive)

    swell = {1: 0.0, 5: 0.5, 9: 0.5, 17: 0.0, 33: 0.0, 37: 0.5, 48: 0.5, 49: 0.0, 73: 0.0, 77: 0.45, 80: 0.45,
             81: 0.0, 105: 0.3, 109: 0.55, 113: 0.5, 116: 0.0}
    add_auto("atmos", "subtractive", "volume", [((b, 1), v) for b, v in swell.items()])
    grit = {1: 0.6, 17: 0.6, 33: 0.15, 73: 0.3, 105: 0.5, 113: 0.7}
    add_auto("atmos", "bitcrusher", "mix", [((b, 1), v) for b, v in grit.items()])

    add_auto("musicfx", "eq1", "highPassFreq", sweep_up([(2, 20), (4, 100), (5, 200), (6, 350), (7, 500), (8, 700)]),
             "Hz")
    send_hp = {1: 300, 32: 300, 33: 140, 48: 140, 49: 200, 57: 300, 72: 300, 73: 140, 80: 140, 81: 200, 89: 300,
               113: 300}
    add_auto("space", "eq1", "highPassFreq", [((b, 1), f) for b, f in send_hp.items()], "Hz")
    bell_wet = {33: 0.3, 40: 0.45, 41: 0.45, 73: 0.55, 80: 0.55, 81: 0.3, 89: 0.25, 96: 0.25, 104: 0.35, 105: 0.35}
    add_auto("bell", "reverb", "mix", [((b, 1), v) for b, v in bell_wet.items()])
    stab_drive = {65: 0.25, 72: 0.3, 89: 0.42, 97: 0.48, 103: 0.55, 105: 0.25}
    add_auto("stab", "distortion", "drive", [((b, 1), v) for b, v in stab_drive.items()])
    # The lead steps up 2 dB for the climax.
    add_auto("lead", "compressor", "outputGain", [((89, 1), 3.0), ((96, 16), 3.0), ((97, 1), 5.0), ((104, 16), 5.0)],
             "dB")
    hat_decay = [((b, 1), 60 + (180 - 60) * (b - 17) / 12) for b in range(17, 32, 4)]
    hat_decay += [((b, 1), t) for b, t in ((57, 120), (65, 220), (72, 120), (89, 220), (97, 120), (104, 220))]
    add_auto("openhat", "fm", "op2Decay", hat_decay, "ms")
    # The end: the master low-pass closes down to 20 Hz, under the high-pass.
    add_auto("mastering", "eq1", "lowPassFreq", [((113, 1), 20000.0), ((116, 1), 20.0)], "Hz")
    pump = {9: 2, 16: 2, 17: 2, 32: 2, 49: 2, 57: 2, 72: 2, 81: 2, 89: 2.2, 104: 2.2, 105: 2, 113: 2}
    add_auto("pad", "compressor", "ratio", [((b, 1), r) for b, r in pump.items()])
    # The breakdown and the break sit further back, the music bus 3.5 dB
    # down. Each build swells from there, steps back a little as its drums
    # come in (so that no bar jumps by more than 2 LU) and climbs through its
    # last four bars to the drop's level, a little under the drop, so that
    # the drop lands. The second drop is 0.6 dB up.
    calm = [((32, 16), -2.0), ((33, 1), -5.5),
            ((48, 16), -5.5), ((49, 13), -5.0), ((50, 9), -3.5), ((53, 1), -3.8), ((56, 16), -2.0), ((57, 1), -2.0),
            ((72, 16), -2.0), ((73, 1), -5.5),
            ((80, 16), -5.5), ((82, 1), -2.2), ((83, 1), -2.5), ((83, 9), -3.4), ((85, 1), -2.0), ((88, 16), -2.0),
            ((89, 1), -1.4), ((104, 16), -1.4), ((105, 1), -2.0)]
    add_auto("musicfx", "compressor", "outputGain", calm, "dB")
    return auto


# ---------------------------------------------------------------- output
def position(bar, step):
    beat, tick = divmod(Fraction(step - 1) * 24, 96)
    assert tick.denominator == 1, (bar, step)
    return "%d:%d" % (bar, beat + 1) + (":%d" % tick if tick else "")


def length_text(steps):
    return str(Fraction(steps) / 16)


NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def note_name(n):
    return "%s%d" % (NOTE_NAMES[n % 12], n // 12 - 1)


def value_text(v, unit):
    if isinstance(v, str):
        return v
    text = ("%.6g" % v)
    return text + (" " + unit if unit else "")


# The form as the song source's comments mark it, for scripts/song-report and
# scripts/song-pictures: "# section KIND FIRST-LAST".
SECTIONS = [("intro", 1, 16), ("groove", 17, 32), ("breakdown", 33, 48), ("build", 49, 56), ("drop", 57, 72),
            ("break", 73, 80), ("build", 81, 88), ("drop", 89, 104), ("climax", 97, 104), ("outro", 105, 112),
            ("tail", 113, 116)]


BYPASS_TRIM = 12  # dB the bypassed render is turned down, so that its peaks are not cut


def bypass_limiter(settings):
    """The limiter and clipper as a plain gain, BYPASS_TRIM dB under the
    limiter's own make-up, so nothing reaches its threshold or full scale;
    the clipper is dry."""
    settings = dict(settings)
    if "ratio" in settings:
        total = float(settings["inputGain"].split()[0]) + float(settings["outputGain"].split()[0])
        settings.update(inputGain=db(-BYPASS_TRIM), outputGain=db(total), threshold=db(0))
    else:
        settings.update(mix=0, threshold=1)  # the dry path is the input over the threshold
    return settings


# The hats, the percussion and the mid bass swing their off-beat sixteenths
# at 56 %, as a sequencer counts swing (each off-beat 12 % of a step late).
SWING = {"hat": 56, "perc": 56, "bass": 56}


def write(path, cut_bars=None, rate=44100, bypass=False):
    compose()
    auto = automations()
    lines = [
        "# The player's song: F minor melodic techno, 128 bpm, 116 bars.",
        "# Written by data/make_song.py, which holds the composition: edit that and",
        "# run it again (python3 data/make_song.py) rather than editing this file.",
        "# docs/song.md walks through the form, the instruments and the mix.",
        "",
        "tempo 128",
        "rate %d" % rate,
        "length %d bars" % (cut_bars or BARS),
        "",
        "# key F",
    ] + ["# section %s %d-%d" % section for section in SECTIONS] + [""]
    names = [t[0] for t in TRACKS]
    for name, gain, inputs, sidechains, devices in TRACKS:
        if name in notes:
            lines.append("pattern %s-notes" % name)
            for bar, step, length, note in sorted(notes[name]):
                lines.append("  note %s %s %s" % (position(bar, step), note_name(note), length_text(length)))
            lines.append("")
        lines.append("track %s" % name)
        if gain != 1:
            lines.append("  gain %g" % gain)
        for source in inputs:
            source, level = source if isinstance(source, tuple) else (source, 1)
            assert names.index(source) < names.index(name)
            lines.append("  input %s" % source + (" %g" % level if level != 1 else ""))
        for source in sidechains:
            lines.append("  sidechain %s" % source)
        if name in SWING:
            lines.append("  swing %d" % SWING[name])
        for device_name, (kind, settings) in devices:
            lines.append("  device %s" % kind + ("" if device_name == kind else " " + device_name))
            if bypass and name == "mastering" and device_name in ("limiter", "clipper"):
                settings = bypass_limiter(settings)
            for key, value in settings.items():
                if key == "sample":
                    lines.append("    sample = %s" % value)
                    if rate != 44100:
                        lines.append("    resample = on")
                else:
                    lines.append("    %s = %s" % (key, value if isinstance(value, str) else "%.6g" % value))
        if name in notes:
            lines.append("  play %s-notes" % name)
        for track, device, parameter, points, unit in auto:
            if track != name:
                continue
            lines.append("  automate %s %s" % (device, parameter))
            for (bar, step), v in points:
                lines.append("    %s %s" % (position(bar, step), value_text(v, unit)))
        lines.append("")
    check(auto)
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        f.write("\n".join(lines))
    os.replace(temporary, path)


def check(auto):
    """The song's fixed shape: what the data's size and the tests depend on."""
    starts = sum(len(v) for v in notes.values())
    pitches = [n for v in notes.values() for (_, _, _, n) in v]
    assert starts == 3693, starts
    assert min(pitches) == 17 and max(pitches) == 68, (min(pitches), max(pitches))
    last = max((b - 1) * 16 + (s - 1) + length for v in notes.values() for (b, s, length, _) in v)
    assert last <= BARS * 16
    kinds = {}
    for _, _, _, _, devices in TRACKS:
        for _, (kind, _) in devices:
            kinds[kind] = kinds.get(kind, 0) + 1
    assert kinds == {"fm": 7, "subtractive": 7, "sampler": 4, "distortion": 14, "eq": 38, "bitcrusher": 5,
                     "delay": 4, "compressor": 11, "reverb": 2}, kinds
    assert len(TRACKS) == 27
    assert [i for i, t in enumerate(TRACKS) if not t[4]] == [14, 16, 21, 23, 26]
    assert sum(len(t[2]) for t in TRACKS) == 33 and sum(len(t[3]) for t in TRACKS) == 2
    assert len(auto) == 23
    assert all(2 <= len(a[3]) <= 60 for a in auto)
    assert sum(len(a[3]) for a in auto) == 336, sum(len(a[3]) for a in auto)
    for a in auto:
        times = [(b - 1) * 16 + s for (b, s), _ in a[3]]
        assert times == sorted(times), a[:3]


def main():
    args = sys.argv[1:]
    options = {}
    for option, key in (("--bars", "cut_bars"), ("--rate", "rate")):
        if option in args:
            i = args.index(option)
            options[key] = int(args[i + 1])
            del args[i:i + 2]
    if "--bypass-limiter" in args:
        args.remove("--bypass-limiter")
        options["bypass"] = True
    folder = os.path.dirname(os.path.abspath(__file__))
    write(args[0] if args else os.path.join(folder, "song.txt"), **options)


if __name__ == "__main__":
    main()
