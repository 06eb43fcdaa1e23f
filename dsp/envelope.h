#pragma once

#include <cstdint>

#include "dsp/globals.h"

enum class EnvelopeState : int32_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Finished = 4 };

// Attack-decay-sustain-release contour, one sample per Advance. The owning
// voice starts it (Start) and releases it (Release); per sample it reads
// Value, then calls Advance.
class Envelope {
public:
    EnvelopeState state = EnvelopeState::Finished;
    float attack = 1.0f;        // ms
    float decay = 5.0f;         // ms
    float sustain = 0.5f;       // level
    float release = 1.5f;       // ms
    float time = 0.0f;          // ms spent in the current stage
    float releaseLevel = 0.0f;  // value when the release began

    bool IsFinished() const { return state == EnvelopeState::Finished; }

    void Start(float attackMs, float decayMs, float sustainLevel, float releaseMs) {
        attack = attackMs;
        decay = decayMs;
        sustain = sustainLevel;
        release = releaseMs;
        state = EnvelopeState::Attack;
        time = 0.0f;
    }

    // Valid in every stage, Finished included: the release restarts from the
    // current value.
    void Release() {
        releaseLevel = float(Value());
        time = 0.0f;
        state = EnvelopeState::Release;
    }

    double Value() const {
        switch (state) {
            case EnvelopeState::Attack: return double(time) / attack;
            case EnvelopeState::Decay: {
                const double q = 1.0 - double(time) / decay;
                const double a = q * q;
                return a + sustain * (1.0 - a);
            }
            case EnvelopeState::Sustain: return sustain;
            case EnvelopeState::Release: {
                const double q = 1.0 - double(time) / release;
                return releaseLevel * (q * q);
            }
            default: return 0.0;
        }
    }

    void Advance() { Advance(1000.0 / globalSampleRate); }

    // Of the next count Advance(step) calls, the one (1..count) after which
    // the envelope has finished, or 0 when it runs on through them all. Only
    // a release finishes, so an envelope in its attack, decay or sustain
    // runs on without being stepped here.
    int32_t FinishesOn(int32_t count, double step) const {
        if (state != EnvelopeState::Release && state != EnvelopeState::Finished) return 0;
        Envelope ahead = *this;
        for (int32_t i = 0; i < count; ++i) {
            ahead.Advance(step);
            if (ahead.IsFinished()) return i + 1;
        }
        return 0;
    }

    // The same with the step (ms per sample, 1000 / globalSampleRate) worked
    // out once by a caller that advances many times.
    void Advance(double step) {
        switch (state) {
            case EnvelopeState::Attack: {
                const double s = time + step;
                time = float(s);
                if (s >= attack) {
                    state = EnvelopeState::Decay;
                    time = float(s - attack);
                }
                break;
            }
            case EnvelopeState::Decay: {
                const double s = time + step;
                time = float(s);
                if (s >= decay) state = EnvelopeState::Sustain;
                break;
            }
            case EnvelopeState::Release: {
                const double s = time + step;
                time = float(s);
                if (s >= release) state = EnvelopeState::Finished;
                break;
            }
            default: break;
        }
    }
};
