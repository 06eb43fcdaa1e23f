#pragma once

#include <cstdint>

class Instrument;
class SineMemo;

// One sounding note of an instrument. A voice is free while !sounding; it
// clears sounding itself, inside Process, when its sound has ended.
class Voice {
public:
    explicit Voice(Instrument* instrument) : instrument(instrument) {}
    virtual ~Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Adds count samples to outputs[0] and outputs[1].
    virtual void Process(double position, float** outputs, int32_t count) = 0;
    virtual void NoteOn(int32_t note, int32_t /*velocity*/, float detune, float pan) {
        this->detune = detune;
        sounding = true;
        this->note = note;
        this->pan = pan;
    }
    virtual void NoteOff() {}

    // Rendering voices side by side (only for instruments whose
    // RendersVoicesApart is true). NoiseDraws: how many noise values
    // Process(count) would draw now. Render: what Process(count) would do,
    // but it stores, for each sample, the double value Process would add to
    // channel 0 and to channel 1 into left and right instead of adding it,
    // draws its noise from seed, and takes its sines from sines; returns the
    // samples stored (fewer than count when the voice ends on the way).
    virtual int32_t NoiseDraws(int32_t /*count*/) const { return 0; }
    virtual int32_t Render(double* /*left*/, double* /*right*/, int32_t /*count*/, int32_t& /*seed*/,
                           SineMemo& /*sines*/) {
        return 0;
    }

    bool sounding = false;
    int32_t note = 0;
    float detune = 0.0f;        // semitones
    float pan = 0.5f;           // 0 left .. 1 right
    double vibratoPhase = 0.0;  // radians; runs on from note to note
    Instrument* instrument;     // not owned
};
