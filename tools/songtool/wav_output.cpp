#include "tools/songtool/wav_output.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/wav_writer.h"

namespace {

bool IsPlainFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

}  // namespace

bool WavOutput::Open(const std::string& target, int32_t sampleRate, int32_t sampleCount, std::string* error) {
    Abandon();
    path = target;
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(target, code);
    if (!std::filesystem::exists(status)) {
        final = target;
    } else if (std::filesystem::is_regular_file(status)) {
        // Through a link, the file it names is replaced, not the link.
        final = std::filesystem::canonical(target, code).string();
        if (code) final = target;
    }
    temporary = final.empty() ? target : final + ".partial";
    file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot create the file: " + std::strerror(errno);
        return false;
    }
    const std::array<uint8_t, 44> header = WavWriter::Header(sampleRate, sampleCount);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return Fail("write failed", error);
    return true;
}

bool WavOutput::Append(std::span<const int16_t> values, std::string* error) {
    if (std::fwrite(values.data(), sizeof(int16_t), values.size(), file) != values.size()) {
        return Fail("write failed", error);
    }
    return true;
}

bool WavOutput::Finish(std::string* error) {
    const bool flushed = std::fflush(file) == 0;
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!flushed || !closed) {
        errno = flushed ? errno : savedErrno;
        return Fail("write failed", error);
    }
    return true;
}

bool WavOutput::Place(std::string* error) {
    if (!final.empty() && std::rename(temporary.c_str(), final.c_str()) != 0) return Fail("cannot write", error);
    temporary.clear();
    final.clear();
    return true;
}

bool WavOutput::Fail(const char* what, std::string* error) {
    *error = path + ": " + what + ": " + std::strerror(errno);
    Abandon();
    return false;
}

void WavOutput::Abandon() {
    if (file) std::fclose(file);
    file = nullptr;
    // Only a file of our own goes: a path written directly is left alone.
    if (!final.empty() && IsPlainFile(temporary)) std::remove(temporary.c_str());
    temporary.clear();
    final.clear();
}
