#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The two kinds of WAV file a sampler takes: 16-bit mono PCM, which the
// build encodes, and GSM 6.10 (format tag 49), whose compressed blocks are
// copied as they are.
class WavFile {
public:
    static constexpr uint16_t kPcmTag = 1;
    static constexpr uint16_t kGsmTag = 49;
    static constexpr int32_t kFormatBytes = 18;  // wave format record before its extra bytes
    // The longest recording a song takes, in samples (50 minutes at
    // 44,100 Hz): more than any sampler needs, and it keeps a hostile file
    // from asking for all memory.
    static constexpr int64_t kMaxSamples = int64_t(1) << 27;
    // "longer than 134217728 samples (2^27, the most a recording may hold)".
    static std::string TooLong();

    // Reads the fmt, fact and data chunks; false with a reason in *error for
    // anything else than the two kinds above.
    bool Read(std::span<const uint8_t> bytes, std::string* error);

    // A GSM file: the wave format record (18 + E bytes), the fact chunk's
    // sample count and the compressed blocks.
    static std::vector<uint8_t> GsmFile(std::span<const uint8_t> formatRecord, uint32_t samples,
                                        std::span<const uint8_t> blocks);
    // A 16-bit mono PCM file.
    static std::vector<uint8_t> PcmFile(uint32_t sampleRate, std::span<const int16_t> samples);

    uint16_t formatTag = 0;
    uint32_t sampleRate = 0;
    std::vector<uint8_t> formatRecord;  // GSM: 18 + E bytes, as the sampler stores it
    bool hasFact = false;
    uint32_t factSamples = 0;      // the fact chunk: samples before compression
    std::vector<int16_t> samples;  // PCM
    std::vector<uint8_t> data;     // GSM: whole 65-byte blocks
    bool tooLong = false;          // Read failed: more than kMaxSamples, whatever its form

private:
    // Finds the fmt and data chunks (and reads the fact chunk); false with
    // *error if a chunk runs past the end or either is missing.
    bool FindChunks(std::span<const uint8_t> bytes, std::span<const uint8_t>* fmt, std::span<const uint8_t>* body,
                    std::string* error);
    // Takes the samples of a 16-bit PCM file.
    bool ReadPcm(std::span<const uint8_t> body, uint16_t bits, std::string* error);
    // Takes the format record and blocks of a GSM 6.10 file.
    bool ReadGsm(std::span<const uint8_t> fmt, std::span<const uint8_t> body, std::string* error);
};
