#!/usr/bin/env bash
# clang_format.sh ROOT: every C++ file of the tree is as clang-format lays it
# out (.clang-format at the root), but dsp/math_constants.h, which its
# generator lays out. Prints the files that are not, with the command that
# fixes them, and fails.
set -euo pipefail
root=$1
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup installs it)"; exit 1; }
mapfile -t files < <(find app bench data devices dsp effects engine fuzz instruments song_file tests tools web \
  \( -name '*.cpp' -o -name '*.h' \) -type f ! -path dsp/math_constants.h 2>/dev/null | sort)
unformatted=()
for file in "${files[@]}"; do
  clang-format --style=file "$file" | cmp -s - "$file" || unformatted+=("$file")
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
  printf '%s\n' "${unformatted[@]}"
  echo "${#unformatted[@]} of ${#files[@]} files are not clang-formatted: clang-format -i FILE... fixes them"
  exit 1
fi
echo "${#files[@]} files clang-formatted"
