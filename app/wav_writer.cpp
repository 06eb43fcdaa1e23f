/*
 * Writes the WAV header and then every block of the export stream into a ReplacingFile, committing
 * it only once all are written. Every kBlocksPerDrawing blocks it draws the progress bar and may
 * announce a long render.
 */
#include "app/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "app/render_forecast.h"
#include "app/replacing_file.h"
#include "dsp/rounding.h"
#include "engine/export_stream.h"
#include "engine/song.h"

std::string WavWriter::ProgressBar(int32_t position, int32_t sampleCount) {
    // Scaling by 31 picks the last star among 32 marks: a quarter of the way, 0.25 × 31 = 7.75
    // rounds to 8, so marks 0 to 8 are stars.
    const int32_t filled = RoundToInt(double(position) / sampleCount * 31);
    std::string bar = "\r[";
    for (int32_t i = 0; i < kBarWidth; ++i) bar += i <= filled ? '*' : '-';
    bar += ']';
    return bar;
}

bool WavWriter::Write(const std::string& path, std::string* error) {
    barsDrawn = 0;
    ExportStream stream(*song);
    const int32_t sampleCount = stream.End();
    ReplacingFile output;
    if (!output.Open(path, error)) return false;
    std::FILE* file = output.Stream();
    auto fail = [&] {
        *error = path + ": write failed: " + std::strerror(errno);
        return false;  // the output abandons the file: what the user had stays
    };
    const std::array<uint8_t, 44> header = ExportStream::WavHeader(song->SampleRate(), sampleCount);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return fail();

    constexpr int32_t n = ExportStream::kBlockSamples;
    // Starting at zero draws the bar after the very first block, then once every kBlocksPerDrawing
    // blocks.
    int32_t countdown = 0;
    RenderForecast forecast(sampleCount);
    for (int32_t c = 0; c < sampleCount; c += n) {
        stream.NextBlock();
        // Each block holds n stereo frames, so 2 * n 16-bit values.
        if (std::fwrite(stream.BlockValues(), sizeof(int16_t), 2 * n, file) != 2 * n) return fail();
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
    // Only a successful Commit puts the new file at path.
    return output.Commit(error);
}
