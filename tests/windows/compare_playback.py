#!/usr/bin/env python3
"""compare_playback.py [--stopped] [--ring SECONDS] RECORDING.wav RENDER.wav:
checks that what an audio sink recorded while the player played is silence,
then the render sample for sample, from at least the output ring's first pass
of silence (one second, or SECONDS) after the recording starts, until
playback ended (the last twentieth of a second may be cut off as the clock
reaches the end), then silence again. With --stopped, playback was stopped
early: the recording may break off anywhere after its first two seconds of
the render. Both are 16-bit stereo at the same rate. Exits 1 with the reason if not.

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


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--sound":
        return check_sound(args[1])
    stopped = "--stopped" in args
    if stopped:
        args.remove("--stopped")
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
    overlap = min(len(expected), len(recording) - offset)
    same = 0
    while same < overlap and recording[offset + same] == expected[same]:
        same += 1
    if (stopped and same < 2 * second) or (not stopped and same < len(expected) - second // 20):
        print(f"differs from value {same} of {len(expected)} of the render on: played "
              f"{recording[offset + same] if same < overlap else 'nothing'}, rendered {expected[same]}")
        return 1
    if any(recording[offset + same:offset + overlap]):
        print(f"sound again after the render broke off at value {same}")
        return 1
    print(f"the recording holds {offset / 2 / rate:.3f} s of silence, then {same} of the render's "
          f"{len(expected)} values exactly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
