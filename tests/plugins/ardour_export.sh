#!/usr/bin/env bash
# ardour_export.sh SONGTOOL BUNDLE: the FM synth played by Ardour, a
# sequencer no one here wrote, through its headless Lua tool ardour7-lua
# (Debian's ardour package) on its dummy backend: a session with a MIDI track
# whose region is a MIDI file (read by Ardour itself), exported to WAV. Each
# note must be heard where the file puts it: its onset (the first sample
# above 8/32768 after silence) within 2 samples of the onset in
# `songtool render` of a song that starts the same note on the file's
# sample, and as many onsets as notes. The plugin reports no latency, so
# Ardour's latency compensation adds none: the offset measured is 0.
set -euo pipefail
songtool=$1
bundle=$2
# shellcheck source=ardour_setup.sh
source "$(dirname "$0")/ardour_setup.sh"
script=$(dirname "$0")/ardour_session.lua
seconds=4

ardour_lua "$work/session" "$script" make "$work/session" take urn:song-player:fm $seconds ||
  { cat "$work/out"; fail "ardour7-lua could not make the session"; }
# The MIDI file (format 0, 480 ticks a beat; Ardour's session plays at 120
# bpm, 22050 samples a beat at 44.1 kHz, so every 16th tick is a whole
# sample) over the region's empty file, and the song with the same notes.
python3 - "$work" <<'PY' || exit 1
import glob, re, struct, sys
work = sys.argv[1]
notes = [(240, 60), (1136, 64), (2160, 67), (3056, 72)]  # (tick, note); each sounds 240 ticks
events = sorted([(t, bytes([0x90, n, 100])) for t, n in notes] + [(t + 240, bytes([0x80, n, 0])) for t, n in notes])
def number(n):
    out = [n & 0x7f]
    while n > 0x7f:
        n >>= 7
        out.append(0x80 | (n & 0x7f))
    return bytes(reversed(out))
body, last = b"", 0
for tick, message in events:
    body, last = body + number(tick - last) + message, tick
body += b"\x00\xff\x2f\x00"
midi = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(body)) + body
session = open(f"{work}/session/take.ardour").read()
source = re.search(r'<Source name="([^"]+\.mid)"[^>]*flags="([^"]*)"', session)
if not source:
    sys.exit("the session has no MIDI source")
files = glob.glob(f"{work}/session/interchange/*/midifiles/{source.group(1)}")
if len(files) != 1:
    sys.exit(f"the session's MIDI file {source.group(1)} is not in interchange/*/midifiles")
open(files[0], "wb").write(midi)
# Ardour marks the bounced file empty, and would not read it.
session = session.replace(source.group(0), source.group(0).replace(source.group(2), "Writable,CanRename"))
open(f"{work}/session/take.ardour", "w").write(session)
lines = ["tempo 120", "rate 44100", "length 4 s", "track notes", "  device fm"]
for tick, message in events:
    kind = "on" if message[0] == 0x90 else "off"
    lines.append(f"  event @{tick * 22050 // 480} {kind} {message[1]}")
lines += ["track master", "  input notes"]
open(f"{work}/song.txt", "w").write("\n".join(lines) + "\n")
open(f"{work}/onsets", "w").write(" ".join(str(t * 22050 // 480) for t, _ in notes))
PY
ardour_lua "$work/session/export/take.wav" "$script" export "$work/session" take $seconds ||
  { cat "$work/out"; fail "ardour7-lua could not export"; }
[[ -f $work/session/export/take.wav ]] || { cat "$work/out"; fail "Ardour wrote no take.wav"; }
"$songtool" render "$work/song.txt" "$work/song.wav" 2>"$work/err" || { cat "$work/err"; fail "songtool render failed"; }

python3 - "$work" <<'PY'
import array, sys, wave
work = sys.argv[1]
def onsets(path):
    with wave.open(path) as w:
        if w.getframerate() != 44100 or w.getsampwidth() != 2:
            sys.exit(f"{path}: {w.getframerate()} Hz, {8 * w.getsampwidth()} bits")
        values = array.array("h", w.readframes(w.getnframes()))
        channels = w.getnchannels()
    found, quiet = [], 44100
    for i in range(len(values) // channels):
        loud = max(abs(v) for v in values[i * channels:(i + 1) * channels]) > 8
        if loud and quiet >= 4410:
            found.append(i)
        quiet = 0 if loud else quiet + 1
    return found
written = [int(t) for t in open(f"{work}/onsets").read().split()]
ardour, ours = onsets(f"{work}/session/export/take.wav"), onsets(f"{work}/song.wav")
print("MIDI file's notes at samples", written)
print("Ardour's export: onsets at", ardour)
print("songtool render: onsets at", ours)
if len(ardour) != len(written) or len(ours) != len(written):
    sys.exit(f"{len(written)} notes written, {len(ardour)} heard in Ardour's export, {len(ours)} in songtool's")
for a, b, t in zip(ardour, ours, written):
    # The synth's 1 ms attack passes 8/32768 within a few samples of the start.
    if not 0 <= b - t <= 8:
        sys.exit(f"songtool's onset of the note at sample {t} is at {b}")
    if abs(a - b) > 2:
        sys.exit(f"the note at sample {t}: Ardour's onset at {a}, songtool's at {b}: {a - b} samples off")
print("offset of Ardour's export:", [a - b for a, b in zip(ardour, ours)], "samples")
PY
