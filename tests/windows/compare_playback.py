#!/usr/bin/env python3
"""compare_playback.py [--stopped] [--ring SECONDS] [--gaps] RECORDING.wav RENDER.wav:
checks that what an audio sink recorded while the player played is silence,
then the render sample for sample, from at least the output ring's first pass
of silence (one second, or SECONDS) after the recording starts, until
playback ended (the last tenth of a second may be cut off as the clock
reaches the end), then silence again. With --stopped, playback was stopped
early: the recording may break off anywhere after its first two seconds of
the render. With --gaps, the sound path after the player may have run dry
for a moment: whole frames of silence inserted into the recording (a fifth of
a second in all at most) are passed over, as long as the render goes on after
each exactly where it broke off; the end may then be cut off that much more.
Both are 16-bit stereo at the same rate. Exits 1 with the reason if not.

compare_playback.py --sound RECORDING.wav: for playback whose render depends
on timing: after at least a second of silence, the recording holds at least
two seconds of sound."""
import sys

import compare_wav


def samples(path):
    fmt, values = compare_wav.read(path)
    return int.from_bytes(fmt[4:8], "little"), values


def first_sound(values):
    return next((i for i, v in enumerate(values) if v != 0), len(values))


def check_sound(path):
    rate, recording = samples(path)
    sound = first_sound(recording)
    if sound == len(recording):
        print("the recording is silent")
        return 1
    last = len(recording) - first_sound(recording[::-1])
    if sound < 2 * rate:
        print(f"sound came {sound / 2 / rate:.3f} s into the recording, before the ring's first pass of silence")
        return 1
    if last - sound < 4 * rate:
        print(f"only {(last - sound) / 2 / rate:.3f} s of sound")
        return 1
    print(f"{sound / 2 / rate:.3f} s of silence, then {(last - sound) / 2 / rate:.3f} s of sound")
    return 0


def inserted_silence(recording, at, expected, longest):
    """The length of the silence inserted into the recording at `at`, after
    which it goes on with `expected`; None if there is no such silence of at
    most `longest` values (whole frames)."""
    check = min(256, len(expected))
    for gap in range(2, longest + 1, 2):
        if any(recording[at + gap - 2:at + gap]):
            return None
        if recording[at + gap:at + gap + check] == expected[:check]:
            return gap
    return None


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--sound":
        return check_sound(args[1])
    stopped = "--stopped" in args
    if stopped:
        args.remove("--stopped")
    gaps_allowed = "--gaps" in args
    if gaps_allowed:
        args.remove("--gaps")
    ring_seconds = 1.0
    if "--ring" in args:
        at = args.index("--ring")
        ring_seconds = float(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    rate, recording = samples(args[0])
    expected_rate, expected = samples(args[1])
    if rate != expected_rate:
        print(f"recorded at {rate} Hz, rendered at {expected_rate} Hz")
        return 1
    second = 2 * rate  # one second of interleaved values
    ring = int(ring_seconds * second)
    sound = first_sound(recording)
    if sound == len(recording):
        print("the recording is silent")
        return 1
    offset = sound - first_sound(expected)
    if offset < ring:
        print(f"audio came {offset / 2 / rate:.3f} s into the recording, before the ring's first pass of silence")
        return 1
    if offset % 2:
        print("left and right swapped")
        return 1
    gaps = []  # silences inserted, in values; the render sits that much later
    same = 0
    while True:
        overlap = min(len(expected), len(recording) - offset)
        while same < overlap and recording[offset + same] == expected[same]:
            same += 1
        if not gaps_allowed or same == overlap:
            break
        gap = inserted_silence(recording, offset + same, expected[same:], second // 5 - sum(gaps))
        if gap is None:
            break
        gaps.append(gap)
        offset += gap
    if (stopped and same < 2 * second) or (not stopped and same < len(expected) - second // 10 - sum(gaps)):
        print(f"differs from value {same} of {len(expected)} of the render on: played "
              f"{recording[offset + same] if same < overlap else 'nothing'}, rendered {expected[same]}")
        return 1
    if any(recording[offset + same:offset + overlap]):
        print(f"sound again after the render broke off at value {same}")
        return 1
    inserted = ""
    if gaps:
        inserted = (f", with {len(gaps)} silence{'s' if len(gaps) > 1 else ''} of "
                    f"{sum(gaps) / 2 / rate * 1000:.1f} ms in all inserted downstream")
    print(f"the recording holds {(offset - sum(gaps)) / 2 / rate:.3f} s of silence, then {same} of the render's "
          f"{len(expected)} values exactly{inserted}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
