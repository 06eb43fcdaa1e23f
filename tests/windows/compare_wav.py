#!/usr/bin/env python3
"""compare_wav.py REFERENCE.wav OTHER.wav [--max-diff N]: compares two 16-bit
PCM WAV files value by value. Prints how many 16-bit values differ and by how
much at most; exits 1 if the headers or lengths differ, or if a value differs
by more than N (default: any difference fails)."""
import array
import sys


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            # A recording cut short leaves the size unset (parecord fills it in).
            if size in (0, 0xFFFFFFFF):
                body = data[at + 8:]
            samples = array.array("h", body[:len(body) // 2 * 2])
            if sys.byteorder != "little":
                samples.byteswap()
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no fmt or data chunk")
    return fmt, samples


def main():
    args = sys.argv[1:]
    limit = 0
    if "--max-diff" in args:
        i = args.index("--max-diff")
        limit = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    (fmt_a, a), (fmt_b, b) = read(args[0]), read(args[1])
    if fmt_a != fmt_b:
        print("the formats differ")
        return 1
    if len(a) != len(b):
        print(f"the lengths differ: {len(a)} and {len(b)} values")
        return 1
    differing = 0
    largest = 0
    first = None
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            differing += 1
            largest = max(largest, abs(x - y))
            if first is None:
                first = i
    channels = int.from_bytes(fmt_a[2:4], "little")
    rate = int.from_bytes(fmt_a[4:8], "little")
    where = f", the first at value {first} ({first // channels / rate:.3f} s)" if first is not None else ""
    print(f"{differing} of {len(a)} values differ ({100.0 * differing / len(a):.4f}%), "
          f"by at most {largest}{where}")
    return 0 if largest <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
