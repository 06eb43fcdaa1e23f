#!/usr/bin/env bash
# real_clients.sh CHECK BUNDLE: the plugin bundle as tools that come with
# LV2 and lilv see it, none of them written here.
#   validate  lv2_validate (lv2-dev) finds no error in the Turtle files
#   list      lv2ls (lilv-utils) lists the nine plugins and nothing else
#   info      lv2info shows each plugin with every port its file describes
#   apply     lv2apply runs each effect over a WAV file and changes it
#   bench     lv2bench instantiates and runs every plugin
set -euo pipefail
check=$1
bundle=$2
LV2_PATH=$(cd "$(dirname "$bundle")" && pwd)  # lilv takes only absolute paths
export LV2_PATH
types=(fm subtractive sampler distortion eq bitcrusher delay compressor reverb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

case $check in
validate)
  lv2_validate "$bundle"/*.ttl >"$work/out" 2>&1 || { cat "$work/out"; fail "lv2_validate failed"; }
  grep -q '^Found 0 errors' "$work/out" || { cat "$work/out"; fail "lv2_validate found errors"; }
  ;;
list)
  expected=$(for t in "${types[@]}"; do echo "urn:song-player:$t"; done | sort)
  [[ $(lv2ls | sort) == "$expected" ]] || fail "lv2ls lists: $(lv2ls)"
  ;;
info)
  for t in "${types[@]}"; do
    lv2info "urn:song-player:$t" >"$work/info" || fail "lv2info urn:song-player:$t failed"
    described=$(grep -c 'lv2:symbol' "$bundle/$t.ttl")
    shown=$(grep -c 'Symbol:' "$work/info")
    ((shown == described)) || fail "lv2info shows $shown ports of $t, its file describes $described"
    grep -q "Symbol: *out_r" "$work/info" || fail "lv2info shows no out_r port of $t"
  done
  ;;
apply)
  # Four seconds of two tones, and on two more channels a pulse for the
  # compressor's side-chain.
  python3 - "$work" <<'PY'
import math, struct, sys, wave
for name, channels in (("stereo", 2), ("quad", 4)):
    with wave.open(f"{sys.argv[1]}/{name}.wav", "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(44100)
        frames = []
        for i in range(4 * 44100):
            pulse = 20000 if (i // 4410) % 2 else 0
            values = [int(8000 * math.sin(i * 0.05)), int(8000 * math.sin(i * 0.07)), pulse, pulse]
            frames.append(struct.pack(f"<{channels}h", *values[:channels]))
        w.writeframes(b"".join(frames))
PY
  while read -r t input settings; do
    # shellcheck disable=SC2086
    lv2apply -i "$work/$input.wav" -o "$work/$t.wav" $settings "urn:song-player:$t" 2>"$work/err" ||
      { cat "$work/err"; fail "lv2apply of $t failed"; }
    python3 - "$work/$input.wav" "$work/$t.wav" "$t" <<'PY' || exit 1
import sys, wave
with wave.open(sys.argv[1]) as a, wave.open(sys.argv[2]) as b:
    if b.getnframes() != a.getnframes() or b.getnchannels() != 2:
        sys.exit(f"{sys.argv[3]}: {b.getnframes()} frames of {b.getnchannels()} channels from {a.getnframes()}")
    left = a.readframes(a.getnframes())
    right = b.readframes(b.getnframes())
    if a.getnchannels() == 2 and left == right:
        sys.exit(f"{sys.argv[3]} left the sound as it was")
    if not any(right):
        sys.exit(f"{sys.argv[3]} gave silence")
PY
  done <<'LIST'
distortion stereo -c drive 0.8
eq stereo -c band1Gain 12
bitcrusher stereo -c bitReduction 0.7
delay stereo -c mix 0.7
compressor quad -c sideChain 1 -c threshold -30 -c ratio 20
reverb stereo -c mix 0.8
LIST
  ;;
bench)
  lv2bench -n 88200 >"$work/bench" 2>&1 || { cat "$work/bench"; fail "lv2bench failed"; }
  for t in "${types[@]}"; do
    grep -Eq "^[0-9.]+ urn:song-player:$t\$" "$work/bench" || { cat "$work/bench"; fail "lv2bench did not run $t"; }
  done
  ;;
*) fail "unknown check $check" ;;
esac
