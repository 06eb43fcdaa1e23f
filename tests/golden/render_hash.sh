#!/usr/bin/env bash
# render_hash.sh PROGRAM SONG|- SHA256: renders SONG with "PROGRAM render SONG
# OUT.wav" (or, for SONG "-", the player's own song with "PROGRAM -w OUT.wav")
# and compares the WAV file's SHA-256 with the pinned one. A whole render is
# pinned so that any change to the engine's output, however small, is seen.
set -euo pipefail
program=$1 song=$2 expected=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [[ $song == - ]]; then
  "$program" -w "$dir/out.wav" >/dev/null
else
  "$program" render "$song" "$dir/out.wav" >/dev/null
fi
actual=$(sha256sum "$dir/out.wav" | cut -d' ' -f1)
if [[ $actual != "$expected" ]]; then
  echo "render of $song changed: SHA-256 $actual, pinned $expected" >&2
  exit 1
fi
