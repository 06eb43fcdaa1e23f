#!/usr/bin/env bash
# constants_reproduce.sh DSP_DIR: runs the math constants' generator and
# checks that it writes exactly the committed header.
set -euo pipefail
dsp=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$dsp/make_math_constants.py" >"$dir/math_constants.h" 2>"$dir/fits.txt"
if ! cmp -s "$dir/math_constants.h" "$dsp/math_constants.h"; then
  echo "dsp/math_constants.h differs from what dsp/make_math_constants.py writes: run it again and commit the result" >&2
  exit 1
fi
