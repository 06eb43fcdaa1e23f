/*
 * Writes one WAV per track into a directory. Every file gets its header first, then the song is
 * rendered block by block, and each track's two channels are converted to 16-bit and appended to
 * that track's own file, with a progress bar at intervals. Any failure closes the files and
 * deletes the ones already created.
 */
#include "tools/songtool/stem_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/wav_writer.h"
#include "dsp/rounding.h"
#include "engine/song.h"

std::vector<std::string> StemWriter::Names(int32_t trackCount) {
    std::vector<std::string> names;
    for (int32_t t = 0; t < trackCount; ++t) {
        // The last track is taken as the master: with 3 tracks, the names are track0.wav,
        // track1.wav and master.wav.
        names.push_back(t + 1 == trackCount ? "master.wav" : "track" + std::to_string(t) + ".wav");
    }
    return names;
}

bool StemWriter::Write(const std::string& directory, std::string* error) {
    barsDrawn = 0;
    const int32_t sampleCount = WavWriter::SampleCount(*song);
    const std::vector<std::string> names = Names(song->trackCount);
    std::vector<std::string> paths;
    std::vector<std::FILE*> files;
    auto closeAll = [&]() {
        for (std::FILE* file : files) std::fclose(file);
        files.clear();
    };
    auto fail = [&](const std::string& path, const char* what) {
        *error = path + ": " + what + ": " + std::strerror(errno);
        closeAll();
        for (const std::string& written : paths) {
            std::error_code ignored;
            // Only regular files are removed; symlink_status judges the path itself, not what a
            // link points to.
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(written, ignored))) {
                std::remove(written.c_str());
            }
        }
        return false;
    };
    const std::array<uint8_t, 44> header = WavWriter::Header(song->sampleRate, sampleCount);
    for (const std::string& name : names) {
        const std::string path = (std::filesystem::path(directory) / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return fail(path, "cannot create the file");
        paths.push_back(path);
        files.push_back(file);
        if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return fail(path, "write failed");
    }

    constexpr int32_t n = WavWriter::kBlockSamples;
    std::vector<int16_t> mix(2 * n);
    int16_t block[2 * n];
    // countdown starts at 0, so a bar is drawn after the first block and then once every
    // kBlocksPerDrawing blocks.
    int32_t countdown = 0;
    for (int32_t c = 0; c < sampleCount; c += n) {
        song->Render(mix.data(), 2 * n);
        for (size_t t = 0; t < song->tracks.size(); ++t) {
            const Track& track = *song->tracks[t];
            // As the song converts its master: x 32767, nearest, clamped.
            for (int32_t i = 0; i < 2 * n; ++i) {
                // Values are interleaved: i % 2 picks the channel and i / 2 the frame, so i = 5 is
                // the right channel of frame 2.
                const int32_t value = RoundToInt(track.channels[size_t(i % 2)][size_t(i / 2)] * 32767.0);
                block[i] = int16_t(std::clamp(value, -32768, 32767));
            }
            if (std::fwrite(block, sizeof block[0], 2 * n, files[t]) != 2 * n) return fail(paths[t], "write failed");
        }
        if (--countdown <= 0) {
            if (progress) {
                std::fputs(WavWriter::ProgressBar(c, sampleCount).c_str(), progress);
                std::fflush(progress);
                ++barsDrawn;
            }
            countdown = WavWriter::kBlocksPerDrawing;
        }
    }
    for (size_t t = 0; t < files.size(); ++t) {
        std::FILE* file = files[t];
        // Each slot is nulled before closing, so that once the null slots are erased, fail's
        // closeAll never closes a file twice.
        files[t] = nullptr;
        const bool ok = std::fflush(file) == 0;
        if (std::fclose(file) != 0 || !ok) {
            files.erase(std::remove(files.begin(), files.end(), nullptr), files.end());
            return fail(paths[t], "write failed");
        }
    }
    files.clear();
    return true;
}
