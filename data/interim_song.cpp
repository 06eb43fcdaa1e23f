// The interim embedded song: a few seconds at 128 bpm and 44,100 Hz, built
// with SongWriter from the devices this build has. The build runs this
// program and embeds what it writes:  make_interim_song OUT.bin
#include <cstdio>
#include <vector>

#include "engine/song_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_interim_song OUT.bin\n");
        return 2;
    }
    constexpr int32_t kRate = 44100;
    constexpr int32_t kSixteenth = kRate * 60 / 128 / 4;  // 5168 samples
    SongWriter song(128, kRate, 4.0);
    SongWriter::Track& lead = song.AddTrack(0.8f);
    const uint8_t melody[] = {53, 56, 60, 63, 60, 56, 58, 61};
    for (int32_t step = 0; step < 32; ++step) {
        lead.Note(step * kSixteenth, kSixteenth / 2, melody[step % 8]);
    }
    song.AddTrack().Input(0);  // master
    const std::vector<uint8_t> bytes = song.Bytes();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_interim_song: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
