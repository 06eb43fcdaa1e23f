#pragma once

#include <cstdint>

#include "devices/voice.h"

class GsmSampler;

// One playing copy of a GsmSampler's recording, from its first sample to its
// last. Keeps the base's NoteOff: a release does not shorten the sound.
class GsmVoice final : public Voice {
public:
    explicit GsmVoice(GsmSampler* sampler);

    void Process(double position, float** outputs, int32_t count) override;
    void NoteOn(int32_t note, int32_t velocity, float detune, float pan) override;

    int32_t position = 0;  // index of the next sample to play
};
