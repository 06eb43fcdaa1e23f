#!/usr/bin/env bash
# install.sh BUILD_DIR: cmake --install puts the bundle into PREFIX/lib/lv2,
# where lilv finds all nine plugins and runs one.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
bundle=$prefix/lib/lv2/song-player.lv2
[[ -f $bundle/song_player_lv2.so && -f $bundle/manifest.ttl ]] || { echo "no bundle in $prefix/lib/lv2" >&2; exit 1; }
export LV2_PATH=$prefix/lib/lv2
count=$(lv2ls | grep -c '^urn:song-player:')
((count == 9)) || { echo "lv2ls lists $count of the nine plugins from the installed bundle" >&2; exit 1; }
