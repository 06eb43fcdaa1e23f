#!/usr/bin/env bash
# c_example.sh BUILD SOURCE SONGTOOL SHA256: installs the C library from
# BUILD into a temporary prefix, writes the embedded song's source as a C
# header (songtool build --c-array), builds examples/export_wav.c as plain C
# against the installed library through pkg-config, runs it, and compares
# its WAV with what player -w writes: the SHA-256 pinned for player -w
# (render_hash.embedded_song renders the player's own export against the
# same pin), so that the song is rendered once here, not twice.
set -euo pipefail
build=$1 source=$2 songtool=$3 expected=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake --install "$build" --prefix "$dir/prefix" >/dev/null
"$songtool" build "$source/data/song.txt" --c-array song_data -o "$dir/song_data.h"
export PKG_CONFIG_PATH=$dir/prefix/lib/pkgconfig
# shellcheck disable=SC2046 # pkg-config's words are the compiler's arguments
cc -std=c11 -Wall -Wextra -Werror -pedantic -I"$dir" "$source/examples/export_wav.c" -o "$dir/export_wav" \
  $(pkg-config --cflags --libs songplayer)
LD_LIBRARY_PATH=$dir/prefix/lib "$dir/export_wav" "$dir/out.wav" >/dev/null
actual=$(sha256sum "$dir/out.wav" | cut -d' ' -f1)
if [[ $actual != "$expected" ]]; then
  echo "the C example's WAV differs from player -w's: SHA-256 $actual, pinned $expected" >&2
  exit 1
fi
# Only the API's functions are exported from the shared library.
exported=$(nm -D --defined-only "$dir/prefix/lib/libsongplayer.so" | awk '{print $3}' | sort)
if grep -v '^songplayer_' <<<"$exported"; then
  echo "the shared library exports more than its API (above)" >&2
  exit 1
fi
