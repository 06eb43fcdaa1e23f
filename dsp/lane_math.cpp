/*
 * Out-of-line scalar fallbacks that the lane functions call for their rare lanes.
 */
#include "dsp/lane_math.h"

namespace lane_math_detail {

sine_detail::Reduced ReduceOne(double x) { return sine_detail::Reduce(x); }

double Exp2One(double x) { return ::Exp2(x); }

double FmodOne(double x, double m) { return std::fmod(x, m); }

}  // namespace lane_math_detail
