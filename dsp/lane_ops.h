#pragma once

#include <array>
#include <cmath>
#include <cstddef>

// The operations that code written once for a lane type (Lanes, dsp/lanes.h)
// needs beyond + - * / and the comparisons, given here for a
// plain double, the one-lane case: there a mask is a bool and every
// operation is the scalar code's own. Each lane type gives the same names.

// Lanes in a lane type: V::kWidth, and 1 for a double.
template <typename V>
inline constexpr size_t kLaneWidth = V::kWidth;
template <>
inline constexpr size_t kLaneWidth<double> = 1;

inline bool Not(bool mask) { return !mask; }
inline bool AnyOf(bool mask) { return mask; }
inline bool AllOf(bool mask) { return mask; }
inline bool And(bool a, bool b) { return a && b; }
inline double Select(bool mask, double a, double b) { return mask ? a : b; }
inline bool IsFinite(double x) { return std::isfinite(x); }
// The value rounded to single precision, as a store to a float field does.
inline double ToFloat(double x) { return double(float(x)); }

// Lane by lane through std::array, for state kept in one object per lane.
template <typename V, typename Get>
V GatherLanes(Get&& get) {
    if constexpr (kLaneWidth<V> == 1) {
        return get(size_t(0));
    } else {
        alignas(32) std::array<double, kLaneWidth<V>> values;
        for (size_t lane = 0; lane < kLaneWidth<V>; ++lane) values[lane] = get(lane);
        return V::Load(values.data());
    }
}

template <typename V, typename Set>
void ScatterLanes(V v, Set&& set) {
    if constexpr (kLaneWidth<V> == 1) {
        set(size_t(0), double(v));
    } else {
        alignas(32) std::array<double, kLaneWidth<V>> values;
        v.Store(values.data());
        for (size_t lane = 0; lane < kLaneWidth<V>; ++lane) set(lane, values[lane]);
    }
}

// f applied lane by lane where mask is set; elsewhere a's lanes stay.
template <typename V, typename M, typename F>
V MapLanes(M mask, V a, V b, F&& f) {
    if constexpr (kLaneWidth<V> == 1) {
        return mask ? V(f(double(a), double(b))) : a;
    } else {
        alignas(32) std::array<double, kLaneWidth<V>> x, y, m;
        a.Store(x.data());
        b.Store(y.data());
        mask.Store(m.data());
        for (size_t lane = 0; lane < kLaneWidth<V>; ++lane) {
            if (std::signbit(m[lane])) x[lane] = f(x[lane], y[lane]);  // a set mask lane has every bit set
        }
        return V::Load(x.data());
    }
}
