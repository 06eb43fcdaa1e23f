#!/usr/bin/env bash
# ardour_presets.sh SONGTOOL BUNDLE: presets between songtool and Ardour, a
# sequencer no one here wrote, through its headless Lua tool ardour7-lua
# (Debian's ardour package) on its dummy backend:
# - a song's FM synth settings, written by songtool export-daw, are listed
#   by Ardour under the plugin's presets and loaded into its controls with
#   the values the song source gives;
# - a preset Ardour saves (into $HOME/.lv2, as it does for a user) gives the
#   track of that name, through songtool import --presets, the values set.
set -euo pipefail
songtool=$1
bundle=$2
# shellcheck source=ardour_setup.sh
source "$(dirname "$0")/ardour_setup.sh"

cat >"$work/song.txt" <<'SONG'
tempo 120
rate 44100
length 2 bars
track lead
  device fm
    modDepth = 0.3
    op1Attack = 5 ms
    op1Sustain = 0.7
  event 1:1 on C4
  event 1:3 off C4
track master
  input lead
SONG
"$songtool" export-daw "$work/song.txt" -o "$work/daw" 2>"$work/err" || { cat "$work/err"; fail "export-daw failed"; }
export LV2_PATH=$LV2_PATH:$work/daw
script=$(dirname "$0")/ardour_presets.lua
controls=$(grep -c 'lv2:ControlPort' "$bundle/fm.ttl")
ardour_lua "$work/session" "$script" "$work/session" lead saved-lead "$controls" ||
  { cat "$work/out"; fail "ardour7-lua failed"; }
# modDepth is control 4, op1Attack 5, op1Sustain 7 (the parameters' order).
python3 - "$work/out" <<'PY' || { cat "$work/out"; exit 1; }
import sys
controls = {}
for line in open(sys.argv[1]):
    if line.startswith("control "):
        _, index, value = line.split()
        controls[int(index)] = float(value)
expected = {4: 0.3, 5: 5.0, 7: 0.7}
for index, value in expected.items():
    if index not in controls or abs(controls[index] - value) > 1e-6:
        sys.exit(f"Ardour's control {index} after loading preset lead: {controls.get(index)}, the song gives {value}")
PY
grep -q '^saved ' "$work/out" || { cat "$work/out"; fail "Ardour saved no preset"; }
ls "$HOME"/.lv2/*/*.ttl >/dev/null 2>&1 || fail "Ardour's saved preset is not in $HOME/.lv2"

# The preset Ardour saved, labelled saved-lead, gives the track of that name.
sed 's/^track lead$/track saved-lead/; s/input lead/input saved-lead/' "$work/song.txt" >"$work/named.txt"
"$songtool" export-midi "$work/named.txt" -o "$work/named.mid" 2>/dev/null
"$songtool" import "$work/named.mid" --presets "$HOME/.lv2" -o "$work/back.txt" 2>"$work/err" ||
  { cat "$work/err"; fail "import --presets of Ardour's preset failed"; }
for line in "op1Harmonics = 0.25" "op1Attack = 250 ms" "modDepth = 0.3" "op1Sustain = 0.7"; do
  grep -q "^    $line\$" "$work/back.txt" || { cat "$work/back.txt"; fail "Ardour's preset did not give \"$line\""; }
done
"$songtool" build "$work/back.txt" -o "$work/back.bin" 2>"$work/err" || { cat "$work/err"; fail "the import does not build"; }
