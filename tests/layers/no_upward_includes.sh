#!/usr/bin/env bash
# no_upward_includes.sh ROOT: every #include "..." in a folder of sources
# names a file of its own folder or of a folder below it in the table, so
# dependencies point one way. (One include directory serves every target,
# so a header-only file of a higher layer would otherwise build.) Every
# folder that holds sources must be in the table: a new one is refused until
# its place is written here. Prints each include that points up or sideways,
# and each unknown folder, and fails.
set -euo pipefail -o noglob
root=$1
# folder:the folders it may use besides its own. An include names a file of
# exactly one of them; "." is a bare name (from the compiler's -I), "**"
# anything. A folder "X/**" stands for X and every folder below it.
layers=(
  "dsp:"
  "devices:dsp"
  "instruments:devices dsp"
  "effects:devices dsp"
  "engine:instruments effects devices dsp"
  "song_file:engine instruments effects devices dsp"
  "include:"
  "library:include song_file engine instruments effects devices dsp"
  "data:"
  "app:engine instruments effects devices dsp data"
  "tools:"
  "tools/song_source:song_file engine instruments effects devices dsp"
  "tools/songtool:tools tools/song_source app song_file engine instruments effects devices dsp data"
  "web/wasm:engine instruments effects devices dsp data"
  "examples:."
  "bench:song_file engine instruments effects devices dsp data"
  "fuzz:include tools/song_source song_file engine instruments effects devices dsp"
  "plugins/lv2:tools tools/song_source app song_file engine instruments effects devices dsp data"
  "tests/**:**"
)
status=0

# The entry that covers folder (relative to root), or nothing.
entry_of() {
  local folder=$1 layer name
  for layer in "${layers[@]}"; do
    name=${layer%%:*}
    if [[ $name == "$folder" || ($name == */'**' && ($folder == "${name%/\*\*}" || $folder == "${name%\*\*}"*)) ]]; then
      echo "$layer"
      return
    fi
  done
}

while IFS= read -r dir; do
  folder=${dir#"$root"/}
  layer=$(entry_of "$folder")
  if [[ -z $layer ]]; then
    echo "$folder/: holds sources but has no place in the layer table of $(basename "$0"): add it with what it may use" >&2
    status=1
    continue
  fi
  allowed="${folder} ${layer#*:}"
  while IFS=: read -r file line include; do
    used=$(dirname "$include")
    ok=0
    for below in $allowed; do
      [[ $used == "$below" || $below == '**' ]] && ok=1
    done
    if ((!ok)); then
      echo "${file#"$root"/}:$line: includes \"$include\", which $folder/ may not use (it may use: $allowed)" >&2
      status=1
    fi
  done < <(find "$dir" -maxdepth 1 -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) -exec grep -HnE '^#include "[^"]+"' {} + |
    sed -E 's/^([^:]+:[0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(find "$root" -mindepth 1 \( -name '.*' -o -name 'build*' \) -prune -o -type f \
  \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) -printf '%h\n' | sort -u)
exit $status
