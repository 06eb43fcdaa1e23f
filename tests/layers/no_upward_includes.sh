#!/usr/bin/env bash
# no_upward_includes.sh ROOT: every #include "..." in a layer's folder names
# a file of its own folder or of a layer below it, so dependencies point one
# way. (One include directory serves every target, so a header-only file of
# a higher layer would otherwise build.) Prints each include that points up
# or sideways and fails.
set -euo pipefail
root=$1
# folder:the folders below it that it may use
layers=(
  "dsp:"
  "devices:dsp"
  "instruments:devices dsp"
  "effects:devices dsp"
  "engine:instruments effects devices dsp"
  "song_file:engine instruments effects devices dsp"
  "app:engine instruments effects devices dsp data"
  "tools/song_source:song_file engine instruments effects devices dsp"
  "tools/songtool:tools/song_source app song_file engine instruments effects devices dsp data"
  "web/wasm:app engine instruments effects devices dsp data"
  "plugins/lv2:tools/song_source app song_file engine instruments effects devices dsp data"
)
status=0
for layer in "${layers[@]}"; do
  folder=${layer%%:*}
  [[ -d $root/$folder ]] || continue
  allowed="$folder ${layer#*:}"
  while IFS=: read -r file line include; do
    ok=0
    for below in $allowed; do
      [[ $include == "$below"/* ]] && ok=1
    done
    if ((!ok)); then
      echo "${file#"$root"/}:$line: includes \"$include\", which $folder/ may not use (it may use: $allowed)" >&2
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^#include "[^"]+"' "$root/$folder" |
    sed -E 's/^([^:]+:[0-9]+):#include "([^"]+)".*/\1:\2/')
done
exit $status
