// gsm_decode IN.wav OUT.s16le: decodes the GSM 6.10 data of a WAV file
// (format 49) with the program's own GSM decoder, which on Windows is the
// system's Audio Compression Manager, and writes the samples as signed
// 16-bit little-endian mono. For the Windows tests (scripts/test-windows),
// which compare them with an independent decoder's.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "instruments/gsm_decoder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gsm_decode IN.wav OUT.s16le\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> data;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0 && size <= wav.size() - at - 8) {
            data.assign(wav.begin() + long(at + 8), wav.begin() + long(at + 8 + size));
        }
        at += 8 + size + (size & 1);
    }
    if (data.empty()) {
        std::fprintf(stderr, "gsm_decode: %s: no data chunk\n", argv[1]);
        return 1;
    }
    const std::vector<int16_t> samples = GsmDecoder::Decode(data.data(), int32_t(data.size()));
    if (samples.size() != size_t(GsmDecoder::DecodedLength(int32_t(data.size())))) {
        std::fprintf(stderr, "gsm_decode: the decoder failed (no GSM 6.10 codec?)\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "gsm_decode: cannot create %s\n", argv[2]);
        return 1;
    }
    for (const int16_t sample : samples) {
        const uint8_t bytes[2] = {uint8_t(uint16_t(sample)), uint8_t(uint16_t(sample) >> 8)};
        std::fwrite(bytes, 1, 2, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
