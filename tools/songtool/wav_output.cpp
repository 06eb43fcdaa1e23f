/*
 * Writes a WAV file through ReplacingFile: Open writes the header, Append streams interleaved
 * samples, and any failed write abandons the partial file.
 */
#include "tools/songtool/wav_output.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "engine/export_stream.h"

bool WavOutput::Open(const std::string& target, int32_t sampleRate, int32_t sampleCount, std::string* error) {
    path = target;
    if (!file.Open(target, error)) return false;
    const std::array<uint8_t, 44> header = ExportStream::WavHeader(sampleRate, sampleCount);
    // The 44 header bytes go through Append as 22 int16_t values, so a failed header write reports
    // and abandons like any other write.
    return Append({reinterpret_cast<const int16_t*>(header.data()), header.size() / 2}, error);
}

bool WavOutput::Append(std::span<const int16_t> values, std::string* error) {
    if (std::fwrite(values.data(), sizeof(int16_t), values.size(), file.Stream()) != values.size()) {
        *error = path + ": write failed: " + std::strerror(errno);
        file.Abandon();
        return false;
    }
    return true;
}
