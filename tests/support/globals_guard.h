#pragma once

#include <cstdint>

#include "dsp/globals.h"

// Restores the engine-wide settings (sample rate, tempo, noise seed, voice
// lanes) that a
// test changes, however it ends.
class GlobalsGuard {
public:
    GlobalsGuard() : sampleRate(globalSampleRate), tempo(globalTempo), seed(randomSeed), lanes(voiceLanes) {}
    ~GlobalsGuard() {
        globalSampleRate = sampleRate;
        globalTempo = tempo;
        randomSeed = seed;
        voiceLanes = lanes;
    }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;

private:
    double sampleRate;
    int32_t tempo;
    int32_t seed;
    int32_t lanes;
};
