#include "app/wav_writer.h"

#include <cerrno>
#include <cstring>

#include "app/render_forecast.h"
#include "app/replacing_file.h"
#include "dsp/rounding.h"
#include "engine/song.h"
#include "engine/wav_header.h"

int32_t WavWriter::SampleCount(const Song& song) { return song.LengthInSamples() / kBlockSamples * kBlockSamples; }

std::array<uint8_t, 44> WavWriter::Header(int32_t sampleRate, int32_t sampleCount) {
    return PcmWavHeader(2, sampleRate, sampleCount);
}

std::string WavWriter::ProgressBar(int32_t position, int32_t sampleCount) {
    const int32_t filled = RoundToInt(double(position) / sampleCount * 31);
    std::string bar = "\r[";
    for (int32_t i = 0; i < kBarWidth; ++i) bar += i <= filled ? '*' : '-';
    bar += ']';
    return bar;
}

bool WavWriter::Write(const std::string& path, std::string* error) {
    barsDrawn = 0;
    const int32_t sampleCount = SampleCount(*song);
    ReplacingFile output;
    if (!output.Open(path, error)) return false;
    std::FILE* file = output.Stream();
    auto fail = [&] {
        *error = path + ": write failed: " + std::strerror(errno);
        return false;  // the output abandons the file: what the user had stays
    };
    const std::array<uint8_t, 44> header = Header(song->sampleRate, sampleCount);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return fail();

    int16_t block[2 * kBlockSamples];
    int32_t countdown = 0;
    RenderForecast forecast(sampleCount);
    for (int32_t c = 0; c < sampleCount; c += kBlockSamples) {
        song->Render(block, 2 * kBlockSamples);
        if (std::fwrite(block, sizeof block[0], 2 * kBlockSamples, file) != 2 * kBlockSamples) return fail();
        if (--countdown <= 0) {
            if (announceLong && forecast.Announce(c)) announceLong(forecast.Projected(c));
            if (progress) {
                std::fputs(ProgressBar(c, sampleCount).c_str(), progress);
                std::fflush(progress);
                ++barsDrawn;
            }
            countdown = kBlocksPerDrawing;
        }
    }
    return output.Commit(error);
}
