#!/usr/bin/env bash
# upward_include_refused.sh CHECK: the layer check refuses a tree in which
# dsp/ includes a header of devices/, and passes the same tree without it;
# it refuses a folder of sources that its table does not name.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/dsp" "$tree/devices"
printf '#pragma once\n#include "dsp/low.h"\n' >"$tree/devices/high.h"
printf '#pragma once\n' >"$tree/dsp/low.h"
"$check" "$tree"
printf '#pragma once\n#include "devices/high.h"\n' >"$tree/dsp/low.h"
if out=$("$check" "$tree" 2>&1); then
  echo "dsp/ including devices/ passed the layer check" >&2
  exit 1
fi
[[ $out == *'dsp/low.h:2: includes "devices/high.h"'* ]] || { echo "unexpected message: $out" >&2; exit 1; }

# A folder of sources the table does not know is refused by name.
printf '#pragma once\n' >"$tree/dsp/low.h"
mkdir -p "$tree/gadgets"
printf '#pragma once\n#include "dsp/low.h"\n' >"$tree/gadgets/gadget.h"
if out=$("$check" "$tree" 2>&1); then
  echo "a folder outside the table passed the layer check" >&2
  exit 1
fi
[[ $out == *'gadgets/: holds sources but has no place in the layer table'* ]] || {
  echo "unexpected message: $out" >&2
  exit 1
}
