/*
 * Renders the samples into a body first, so that the RIFF and data sizes in the header can come
 * from its length, then appends that body after the header.
 */
#pragma once

// A 16-bit mono PCM WAV at 44,100 Hz of a decaying tone, for songs with a
// sampler.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

inline std::vector<uint8_t> PcmWav(int32_t count, double decaySamples = 2000.0, double step = 0.05) {
    std::vector<uint8_t> body;
    for (int32_t i = 0; i < count; ++i) {
        // A sine of step radians per sample with a peak of 20,000, shrinking by a factor of e
        // every decaySamples samples; sample 0 is always 0.
        const int16_t v = int16_t(std::lround(20000.0 * std::exp(-i / decaySamples) * std::sin(i * step)));
        body.push_back(uint8_t(v));
        body.push_back(uint8_t(uint16_t(v) >> 8));
    }
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // Counts everything after this field: 4 bytes of WAVE, 24 of fmt chunk, 8 of data header, then
    // the body.
    u32(wav, uint32_t(36 + body.size()));
    for (const char c : std::string("WAVEfmt ")) wav.push_back(uint8_t(c));
    u32(wav, 16);
    const uint8_t format[] = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
    wav.insert(wav.end(), format, format + sizeof format);
    for (const char c : std::string("data")) wav.push_back(uint8_t(c));
    u32(wav, uint32_t(body.size()));
    wav.insert(wav.end(), body.begin(), body.end());
    return wav;
}

}  // namespace test
