#include "dsp/powers.h"

namespace powers_detail {
namespace {

// 2^(n/64) (1 + q) where 2^floor(n/64) may lie outside the normal range:
// it is applied as two normal factors, so that only the last product rounds.
double ScaleWide(Split s) {
    const int64_t k = int64_t(s.n) >> 6;
    const int64_t half = k / 2;
    return Mantissa(s) * PowerOfTwo(k - half) * PowerOfTwo(half);
}

}  // namespace

double Exp2Edge(double x) {
    if (std::isnan(x)) return x + x;
    if (x >= 1024.0) return HUGE_VAL;
    if (x < -1080.0) return 0.0;
    return ScaleWide(SplitExp2(x));
}

double Exp10Edge(double x) {
    if (std::isnan(x)) return x + x;
    if (x >= 310.0) return HUGE_VAL;
    if (x < -330.0) return 0.0;
    return ScaleWide(SplitExp10(x));
}

}  // namespace powers_detail
