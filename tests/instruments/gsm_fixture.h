/*
 * Loads the GSM test recording on each call. Load walks the RIFF chunks of the wave file to take
 * out its format record and compressed data, then reads the reference samples from a raw
 * little-endian 16-bit file. Block packs those pieces into a sampler state block in this order:
 * data size, uncompressed size, format record, data, and last the total size of the whole block.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The committed GSM 6.10 recording (tests/data/gsm, see its README) and
// the samples an independent decoder produced from it.
struct GsmFixture {
    std::vector<uint8_t> format;  // the wave format record, 18 + E bytes
    std::vector<uint8_t> data;    // the 65-byte blocks
    std::vector<int16_t> expected;

    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static GsmFixture Load() {
        GsmFixture fixture;
        const std::vector<uint8_t> wav = ReadFile(std::string(TEST_DATA_DIR) + "/gsm/sweep_noise.wav");
        // Chunks start after the 12-byte RIFF header. Each chunk is a 4-byte id, a 4-byte size and
        // a body padded to an even length, which is why (size & 1) is added. The walk stops once
        // fewer than 8 bytes remain for a chunk header.
        for (size_t at = 12; at + 8 <= wav.size();) {
            uint32_t size;
            std::memcpy(&size, &wav[at + 4], 4);
            const std::string id(wav.begin() + long(at), wav.begin() + long(at) + 4);
            const auto body = wav.begin() + long(at) + 8;
            if (id == "fmt ") fixture.format.assign(body, body + size);
            if (id == "data") fixture.data.assign(body, body + size);
            at += 8 + size + (size & 1);
        }
        const std::vector<uint8_t> raw = ReadFile(std::string(TEST_DATA_DIR) + "/gsm/sweep_noise.s16le");
        fixture.expected.resize(raw.size() / 2);
        // An odd trailing byte in the raw file is dropped, so expected holds whole 16-bit samples
        // only.
        std::memcpy(fixture.expected.data(), raw.data(), raw.size() / 2 * 2);
        return fixture;
    }

    // A sampler block holding the first dataSize bytes of the recording.
    std::vector<uint8_t> Block(int32_t dataSize, int32_t uncompressedSize = 6174) const {
        // For the full fixture the total is 8 + 20 + 650 + 4 = 682 bytes; Block(0) gives 32.
        const int32_t total = 8 + int32_t(format.size()) + dataSize + 4;
        std::vector<uint8_t> block(static_cast<size_t>(total));
        std::memcpy(block.data(), &dataSize, 4);
        std::memcpy(block.data() + 4, &uncompressedSize, 4);
        std::memcpy(block.data() + 8, format.data(), format.size());
        std::memcpy(block.data() + 8 + format.size(), data.data(), size_t(dataSize));
        std::memcpy(block.data() + total - 4, &total, 4);
        return block;
    }
    std::vector<uint8_t> Block() const { return Block(int32_t(data.size())); }
};
