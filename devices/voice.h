#pragma once

#include <cstdint>

class Instrument;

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

    bool sounding = false;
    int32_t note = 0;
    float detune = 0.0f;        // semitones
    float pan = 0.5f;           // 0 left .. 1 right
    double vibratoPhase = 0.0;  // radians; runs on from note to note
    Instrument* instrument;     // not owned
};
