// render_start SONG SECONDS: renders the first SECONDS of a song file the
// way the WAV export does (blocks of 100 samples per channel) and prints a
// hash of the 16-bit output (FNV-1a). Built natively and as 32-bit x86 code
// (scripts/test-i686), the two must print the same line.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/song.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_start SONG SECONDS\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file || data.empty()) {
        std::fprintf(stderr, "render_start: cannot read %s\n", argv[1]);
        return 1;
    }
    Song song(data.data());
    const int64_t samples = std::min<int64_t>(int64_t(std::atof(argv[2]) * song.SampleRate()), song.LengthInSamples());
    uint64_t hash = 0xcbf29ce484222325ull;
    std::vector<int16_t> block(200);
    for (int64_t done = 0; done < samples; done += 100) {
        const int32_t count = int32_t(std::min<int64_t>(100, samples - done));
        song.Render(block.data(), 2 * count);
        for (int32_t i = 0; i < 2 * count; ++i) {
            const uint16_t value = uint16_t(block[size_t(i)]);
            hash = (hash ^ (value & 0xff)) * 0x100000001b3ull;
            hash = (hash ^ (value >> 8)) * 0x100000001b3ull;
        }
    }
    std::printf("%" PRId64 " samples, hash %016" PRIx64 "\n", samples, hash);
    return 0;
}
