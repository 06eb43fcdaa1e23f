#!/usr/bin/env bash
# player_export.sh PLAYER SONGTOOL SONG.bin SHA256: exports the player's own
# song with "PLAYER -w OUT.wav", compares the WAV file's SHA-256 with the
# pinned one, then checks that "SONGTOOL render SONG.bin" (SONG.bin being the
# embedded song's data) writes the very same bytes. One export serves both.
# Arguments after the path are ignored.
set -euo pipefail
player=$1 songtool=$2 song=$3 expected=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$player" -w "$dir/player.wav" "$dir/extra.wav" >/dev/null
if [[ -e $dir/extra.wav ]]; then
  echo "player -w wrote a second file: arguments after the path must be ignored" >&2
  exit 1
fi
actual=$(sha256sum "$dir/player.wav" | cut -d' ' -f1)
if [[ $actual != "$expected" ]]; then
  echo "player -w output changed: SHA-256 $actual, pinned $expected" >&2
  exit 1
fi
"$songtool" render "$song" "$dir/songtool.wav" 2>/dev/null
if ! cmp -s "$dir/player.wav" "$dir/songtool.wav"; then
  echo "songtool render $song differs from player -w" >&2
  exit 1
fi
