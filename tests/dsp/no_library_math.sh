#!/usr/bin/env bash
# no_library_math.sh LIBRARY...: fails if any of the static libraries calls
# one of the C library's transcendental functions (sines, powers,
# exponentials, logarithms and their kin, in any width). The engine and the
# song compiler compute those themselves, so that their results do not
# depend on the library.
set -euo pipefail
pattern='^_*(sin|cos|tan|sincos|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|pow|exp|exp2|exp10|expm1|log|log2|log10|log1p|logb|cbrt|hypot|erf|erfc|lgamma|tgamma)(f|l)?(_finite)?$'
status=0
for library in "$@"; do
  calls=$(nm -u "$library" | awk '{ print $NF }' | sed 's/@.*//' | grep -E "$pattern" | sort -u | tr '\n' ' ' || true)
  if [[ -n $calls ]]; then
    echo "$(basename "$library") calls the C library's $calls" >&2
    status=1
  fi
done
exit $status
