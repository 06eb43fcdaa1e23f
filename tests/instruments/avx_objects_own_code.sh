#!/usr/bin/env bash
# avx_objects_own_code.sh OBJECT: the object built with AVX instructions
# (instruments/instrument_lanes_avx.cpp) may define only code of its own.
# A function shared with the rest of the program (an inline function of a
# header, a template instantiated elsewhere with the same arguments) that it
# left out of line would be a weak definition the linker may keep in place
# of everyone's copy, and a processor without AVX would then stop on it.
# Every weak definition of code it makes must therefore name the AVX lane
# type, Lanes<4, AvxTarget> (data, as the constant tables, holds no
# instructions).
set -euo pipefail
object=$1
[[ -f $object ]] || { echo "no object $object"; exit 1; }
shared=$(nm -C --defined-only "$object" | awk '$2 ~ /^[Wi]$/' | grep -v 'AvxTarget' || true)
if [[ -n $shared ]]; then
  echo "$object defines code that is not its own, built with AVX:"
  echo "$shared"
  exit 1
fi
echo "$object: every weak definition is its own"
