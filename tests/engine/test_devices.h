#pragma once

// Devices for engine tests, injected into loaded tracks: they make the
// track graph observable without depending on any real device type.

#include <cmath>
#include <memory>
#include <vector>

#include "devices/device.h"
#include "devices/instrument.h"
#include "dsp/biquad.h"
#include "dsp/curves.h"
#include "dsp/delay_line.h"
#include "dsp/envelope.h"
#include "dsp/sv_filter.h"

// Records the calls a device receives.
class RecordingDevice final : public Device {
public:
    struct Call {
        char what;  // 'n' note on, 'f' note off, 'p' parameter, 'P' process
        int32_t a = 0, b = 0, c = 0;
        float value = 0.0f;
        bool operator==(const Call&) const = default;
    };
    RecordingDevice() : Device(4) {}
    void Process(double, float** inputs, float**, int32_t count) override {
        calls.push_back({'P', count});
        seen.assign(4, {});
        for (int c = 0; c < 4; ++c) seen[size_t(c)].assign(inputs[c], inputs[c] + count);
    }
    void NoteOn(int32_t note, int32_t velocity, int32_t offset) override {
        calls.push_back({'n', note, velocity, offset});
    }
    void NoteOff(int32_t note, int32_t offset) override { calls.push_back({'f', note, 0, offset}); }
    void SetParameter(int32_t index, float value) override { calls.push_back({'p', index, 0, 0, value}); }

    std::vector<Call> calls;
    std::vector<std::vector<float>> seen;  // the four channels at the last Process
};

// Writes a fixed sequence of values to channels 0 and 1 (left, then right
// mirrored), then zeros.
class SourceDevice final : public Device {
public:
    explicit SourceDevice(std::vector<float> values) : Device(0), values(std::move(values)) {}
    void Process(double, float**, float** outputs, int32_t count) override {
        for (int32_t i = 0; i < count; ++i, ++next) {
            const float v = next < values.size() ? values[next] : 0.0f;
            outputs[0][i] = v;
            outputs[1][i] = -v;
        }
    }
    std::vector<float> values;
    size_t next = 0;
};

// A small instrument built from the shared blocks: a sine per voice at the
// note's pitch through an amplitude envelope and a state-variable filter.
class SineVoice final : public Voice {
public:
    using Voice::Voice;
    void NoteOn(int32_t note, int32_t velocity, float detune, float pan) override {
        Voice::NoteOn(note, velocity, detune, pan);
        envelope.Start(2.0f, 30.0f, 0.6f, 40.0f);
    }
    void NoteOff() override { envelope.Release(); }
    void Process(double, float** outputs, int32_t count) override {
        filter.frequency = 3000.0f;
        for (int32_t i = 0; i < count; ++i) {
            const double hz = NoteToFrequency(note + detune);
            phase += hz / globalSampleRate;
            const double y = filter.Process(float(std::sin(6.283184 * phase) * envelope.Value()));
            outputs[0][i] = float(outputs[0][i] + y * std::sqrt(1.0 - pan));
            outputs[1][i] = float(outputs[1][i] + y * std::sqrt(pan));
            envelope.Advance();
            if (envelope.IsFinished()) {
                sounding = false;
                return;
            }
        }
    }
    Envelope envelope;
    SvFilter filter;
    double phase = 0.0;
};

class SineInstrument final : public Instrument {
public:
    SineInstrument() : Instrument(0) {
        for (auto& voice : voices) voice = std::make_unique<SineVoice>(this);
        voiceCount = 3;
        voiceDetune = 0.1f;
        voiceSpread = 0.8f;
    }
};

// An echo with a biquad in its feedback path, set up every block.
class EchoEffect final : public Device {
public:
    EchoEffect() : Device(0) {}
    void Process(double, float**, float** outputs, int32_t count) override {
        line.SetLength(23.0f);
        tone.frequency = 2000.0f;
        tone.dirty = true;
        for (int32_t i = 0; i < count; ++i) {
            const float echo = line.buffer[size_t(line.position)];
            line.buffer[size_t(line.position)] = float(outputs[0][i] + tone.Process(echo) * 0.5);
            line.position = (line.position + 1) % line.length;
            outputs[0][i] = float(outputs[0][i] + double(echo));
        }
    }
    DelayLine line;
    Biquad tone;
};
