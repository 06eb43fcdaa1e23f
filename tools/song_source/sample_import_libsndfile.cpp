#include "tools/song_source/sample_import.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/rounding.h"
#include "tools/song_source/wav_file.h"

namespace {

// A file in memory, as libsndfile's virtual I/O reads it.
struct Memory {
    std::span<const uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) { return sf_count_t(static_cast<Memory*>(user)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    const sf_count_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? sf_count_t(m.bytes.size()) : 0;
    m.at = std::clamp<sf_count_t>(base + offset, 0, sf_count_t(m.bytes.size()));
    return m.at;
}
sf_count_t Read(void* to, sf_count_t count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, sf_count_t(m.bytes.size()) - m.at);
    if (n > 0) std::memcpy(to, m.bytes.data() + m.at, size_t(n));  // an empty file has no data pointer
    m.at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<Memory*>(user)->at; }

std::string Encoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8: return "8-bit";
        case SF_FORMAT_PCM_16: return "16-bit";
        case SF_FORMAT_PCM_24: return "24-bit";
        case SF_FORMAT_PCM_32: return "32-bit";
        case SF_FORMAT_FLOAT: return "32-bit float";
        case SF_FORMAT_DOUBLE: return "64-bit float";
        default: return "compressed";
    }
}

constexpr int64_t kMaxSamples = WavFile::kMaxSamples;

// Uniform in [0, 1) from a xorshift sequence that starts the same every time.
class Noise {
public:
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 4294967296.0;
    }

private:
    uint32_t state = 0x9E3779B9u;
};

// Opens a WAV file that holds at least one channel at a real rate; null
// with *error otherwise.
SNDFILE* OpenWav(Memory* memory, SF_VIRTUAL_IO* io, SF_INFO* info, std::string* error) {
    SNDFILE* file = sf_open_virtual(io, SFM_READ, info, memory);
    if (!file) {
        *error = sf_strerror(nullptr);
        return nullptr;
    }
    const int major = info->format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64 && major != SF_FORMAT_W64) {
        sf_close(file);
        *error = "not a WAV file";
        return nullptr;
    }
    if (info->channels < 1 || info->samplerate < 1) {
        sf_close(file);
        *error = "not a recording that can be used (" + std::to_string(info->channels) + " channels, " +
                 std::to_string(info->samplerate) + " Hz)";
        return nullptr;
    }
    return file;
}

// Mono: the mean of the channels, in full scale 1 = 32768. Read a piece at
// a time: the header's frame count is not to be trusted. *onSteps: every
// value is a whole 16-bit step already.
bool ReadMono(SNDFILE* file, int channels, std::vector<float>* mono, bool* onSteps, std::string* error) {
    constexpr sf_count_t kPiece = 4096;
    std::vector<double> piece(size_t(kPiece) * size_t(channels));
    *onSteps = true;
    for (;;) {
        const sf_count_t got = sf_readf_double(file, piece.data(), kPiece);
        if (got <= 0) break;
        if (int64_t(mono->size()) + got > kMaxSamples) {
            *error = WavFile::TooLong();
            return false;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            double sum = 0.0;
            for (int c = 0; c < channels; ++c) sum += piece[size_t(i) * size_t(channels) + size_t(c)];
            const double x = sum / channels * 32768.0;
            mono->push_back(float(x));
            if (x != std::floor(x) || double(mono->back()) != x) *onSteps = false;
        }
    }
    return true;
}

// Converts *mono from one rate to another with the best sinc converter.
bool Resample(std::vector<float>* mono, int32_t from, int32_t to, std::string* error) {
    const double ratio = double(to) / from;
    if (double(mono->size()) * ratio > double(kMaxSamples)) {
        *error = "resampled to the song's " + std::to_string(to) + " Hz, it would be " + WavFile::TooLong();
        return false;
    }
    std::vector<float> converted(size_t(std::ceil(double(mono->size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = mono->data();
    data.input_frames = long(mono->size());
    data.data_out = converted.data();
    data.output_frames = long(converted.size());
    data.src_ratio = ratio;
    const int failed = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
    if (failed) {
        *error = std::string("cannot convert its rate: ") + src_strerror(failed);
        return false;
    }
    converted.resize(size_t(data.output_frames_gen));
    *mono = std::move(converted);
    return true;
}

// Rounds to 16-bit steps, dithered unless every value is on one already;
// returns how many values were clipped at full scale.
int64_t Quantize(const std::vector<float>& mono, bool onSteps, std::vector<int16_t>* samples) {
    samples->resize(mono.size());
    Noise noise;
    int64_t clipped = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
        double x = mono[i];
        if (!onSteps) x += noise.Next() - noise.Next();  // triangular, ±1 step
        const int32_t value = RoundToInt(x);
        const int32_t kept = std::clamp(value, -32768, 32767);
        if (kept != value) ++clipped;
        (*samples)[i] = int16_t(kept);
    }
    return clipped;
}

// "24-bit 2-channel at 48000 Hz: mixed 2 channels to mono, ...".
std::string Description(const SF_INFO& info, const std::vector<std::string>& done) {
    std::string text = Encoding(info.format);
    if (info.channels > 1) {
        text.append(" ").append(std::to_string(info.channels)).append("-channel");
    } else {
        text.append(" mono");
    }
    text.append(" at ").append(std::to_string(info.samplerate)).append(" Hz");
    if (!done.empty()) {
        text += ": ";
        for (size_t i = 0; i < done.size(); ++i) text += (i ? ", " : "") + done[i];
    }
    return text;
}

// Reads and converts an opened file (which it closes).
bool ConvertOpened(SNDFILE* file, const SF_INFO& info, int32_t rate, SampleImport::Result* result, std::string* error) {
    std::vector<float> mono;
    bool onSteps = true;
    // The frames the file holds (libsndfile counts them by the file's
    // length where its header claims more): a long one is refused unread.
    if (info.frames > kMaxSamples) {
        sf_close(file);
        *error = WavFile::TooLong();
        return false;
    }
    const bool read = ReadMono(file, info.channels, &mono, &onSteps, error);
    sf_close(file);
    if (!read) return false;
    std::vector<std::string> done;
    if (info.channels > 1) done.push_back("mixed " + std::to_string(info.channels) + " channels to mono");

    result->sampleRate = rate > 0 ? rate : info.samplerate;
    if (result->sampleRate != info.samplerate && !mono.empty()) {
        if (!Resample(&mono, info.samplerate, result->sampleRate, error)) return false;
        onSteps = false;
        done.push_back("resampled from " + std::to_string(info.samplerate) + " to " +
                       std::to_string(result->sampleRate) + " Hz");
    }
    const int64_t clipped = Quantize(mono, onSteps, &result->samples);
    if (!onSteps) done.push_back("dithered to 16 bits");
    if (clipped > 0) done.push_back(std::to_string(clipped) + " values clipped at full scale");
    result->done = Description(info, done);
    return true;
}

}  // namespace

bool SampleImport::Convert(std::span<const uint8_t> bytes, int32_t rate, Result* result, std::string* error) {
    Memory memory{bytes, 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = OpenWav(&memory, &io, &info, error);
    if (!file) return false;
    result->understood = true;
    if (!ConvertOpened(file, info, rate, result, error)) {
        *error = Description(info, {}) + ": " + *error;  // what it holds, then why it cannot be used
        return false;
    }
    return true;
}
