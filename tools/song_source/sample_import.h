#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Turns a recording in any common WAV form (8, 16, 24 or 32-bit integers,
// 32 or 64-bit floats, any number of channels, any rate) into what the
// sampler encodes: 16-bit mono at the song's rate. Channels are averaged,
// the rate is converted with the best sinc converter of libsamplerate, and
// values that do not land on 16-bit steps get triangular dither from a
// fixed noise sequence, so the same file always gives the same samples.
class SampleImport {
public:
    struct Result {
        std::vector<int16_t> samples;
        int32_t sampleRate = 0;   // of samples
        std::string done;         // what was done, for the musician: "mixed 2 channels to mono, ..."
        bool understood = false;  // the bytes were read as a recording: a failure came in its conversion
    };

    // rate 0 keeps the file's rate. False with *error when the bytes are not
    // a recording libsndfile reads, or (result->understood) when what it
    // holds cannot be converted: "24-bit mono at 8000 Hz: longer than ...".
    static bool Convert(std::span<const uint8_t> bytes, int32_t rate, Result* result, std::string* error);

    // Removes a constant offset with a first-order high-pass at about 5 Hz
    // (y = x - x1 + R y1), in place.
    static void BlockDc(std::vector<int16_t>* samples, int32_t sampleRate);
};
