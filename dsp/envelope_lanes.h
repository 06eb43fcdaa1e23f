#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/envelope.h"
#include "dsp/lane_ops.h"

// The envelopes of several voices in the lanes of V (dsp/lane_math.h),
// loaded from their Envelope objects and saved back: Value and Advance give
// every lane exactly the Envelope's bits. Each lane's stage is a number
// (EnvelopeState's value); the stages' formulas are worked out side by side
// and picked by mask, with one division as Envelope has.
template <typename V>
class EnvelopeLanes {
public:
    // Loads lane l from envelope(l).
    template <typename Get>
    void Load(Get&& envelope) {
        state = GatherLanes<V>([&](size_t l) { return double(int32_t(envelope(l).state)); });
        attack = GatherLanes<V>([&](size_t l) { return double(envelope(l).attack); });
        decay = GatherLanes<V>([&](size_t l) { return double(envelope(l).decay); });
        sustain = GatherLanes<V>([&](size_t l) { return double(envelope(l).sustain); });
        release = GatherLanes<V>([&](size_t l) { return double(envelope(l).release); });
        time = GatherLanes<V>([&](size_t l) { return double(envelope(l).time); });
        releaseLevel = GatherLanes<V>([&](size_t l) { return double(envelope(l).releaseLevel); });
    }

    // Puts lane l back into envelope(l); only stage and time move.
    template <typename Get>
    void Save(Get&& envelope) const {
        ScatterLanes(state, [&](size_t l, double x) { envelope(l).state = EnvelopeState(int32_t(x)); });
        ScatterLanes(time, [&](size_t l, double x) { envelope(l).time = float(x); });
    }

    V Value() const {
        const V attacking = state == V(0.0);
        const V decaying = state == V(1.0);
        const V part = time / Length(attacking, decaying);
        const V q = 1.0 - part;
        const V a = q * q;
        V value = Select(attacking, part, V(0.0));
        value = Select(decaying, a + sustain * (1.0 - a), value);
        value = Select(state == V(2.0), sustain, value);
        return Select(state == V(3.0), releaseLevel * a, value);
    }

    void Advance(double step) {
        const V attacking = state == V(0.0);
        const V decaying = state == V(1.0);
        const V moving = attacking | decaying | (state == V(3.0));
        const V s = time + step;
        const V crossed = moving & (s >= Length(attacking, decaying));
        const V next = Select(attacking & crossed, ToFloat(s - attack), ToFloat(s));
        time = Select(moving, next, time);
        state = Select(crossed, state + 1.0, state);  // attack to decay, decay to sustain, release to finished
    }

private:
    // The length of the stage that attacking and decaying (else the release) say.
    V Length(V attacking, V decaying) const { return Select(attacking, attack, Select(decaying, decay, release)); }

    V state, attack, decay, sustain, release;  // as Envelope's fields, in doubles
    V time, releaseLevel;
};
