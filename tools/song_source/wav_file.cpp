/*
 * Reads and writes the WAV files a sampler takes. Read checks the RIFF/WAVE header, and FindChunks
 * walks the chunk list for the first fmt, data and fact chunks. Then ReadPcm copies the 16-bit
 * samples, or ReadGsm keeps the format record and the compressed 65-byte blocks. Both refuse more
 * than kMaxSamples and set tooLong when they do. GsmFile and PcmFile build files back from those
 * pieces with the same chunk layout.
 */
#include "tools/song_source/wav_file.h"

#include <array>
#include <cstring>
#include <string_view>

#include "devices/packed_field.h"
#include "engine/wav_header.h"
#include "instruments/gsm_decoder.h"

namespace {

// The WAVE_FORMAT_EXTENSIBLE tag, whose real format is read from the sub-format field.
constexpr uint16_t kExtensibleTag = 0xFFFE;
constexpr int32_t kGsmBlockBytes = GsmDecoder::kBlockBytes;

// Writes a chunk as its 4-byte id, the body size and then the body, plus one pad byte when the
// size is odd. A 65-byte body records a size of 65 and takes 66 bytes after the header.
void PutChunk(std::vector<uint8_t>& out, const char* id, std::span<const uint8_t> body) {
    out.insert(out.end(), id, id + 4);
    AppendField(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);  // chunks start on even offsets
}

std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size counts the "WAVE" id as well as the chunks, hence the extra 4 bytes.
    AppendField(out, uint32_t(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

}  // namespace

std::string WavFile::TooLong() {
    return "longer than " + std::to_string(kMaxSamples) + " samples (2^27, the most a recording may hold)";
}

bool WavFile::Read(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    std::span<const uint8_t> fmt;
    std::span<const uint8_t> body;
    if (!FindChunks(bytes, &fmt, &body, error)) return false;
    // Offsets within the fmt chunk: the tag at 0, channels at 2, the rate at 4 and the bits per
    // sample at 14. FindChunks has already checked that the chunk holds at least 16 bytes.
    formatTag = LoadField<uint16_t>(fmt.data());
    const uint16_t channels = LoadField<uint16_t>(fmt.data() + 2);
    sampleRate = LoadField<uint32_t>(fmt.data() + 4);
    const uint16_t bits = LoadField<uint16_t>(fmt.data() + 14);
    uint16_t pcmTag = formatTag;
    // WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes of
    // its sub-format GUID.
    if (formatTag == kExtensibleTag && fmt.size() >= 26) pcmTag = LoadField<uint16_t>(fmt.data() + 24);
    if (channels != 1) {
        *error = channels == 2 ? "stereo (2 channels)" : std::to_string(channels) + " channels";
        *error += ", where the sampler plays one: make it mono (sox in.wav out.wav remix -)";
        return false;
    }
    // An extensible file whose sub-format is PCM is read as PCM. GSM is taken only from a plain
    // tag of 49.
    if (pcmTag == kPcmTag) return ReadPcm(body, bits, error);
    if (formatTag != kGsmTag) {
        *error = "format tag " + std::to_string(formatTag) + "; expected 16-bit PCM (1) or GSM 6.10 (49)";
        return false;
    }
    return ReadGsm(fmt, body, error);
}

// Starts after the 12-byte RIFF header, where each chunk has an 8-byte id and size header. The
// loop stops once fewer than 8 bytes remain. Since a chunk never runs past the end and a pad byte
// is skipped only inside the file, at never passes bytes.size() and the subtraction cannot wrap.
bool WavFile::FindChunks(std::span<const uint8_t> bytes, std::span<const uint8_t>* fmt, std::span<const uint8_t>* body,
                         std::string* error) {
    bool haveFmt = false;
    bool haveData = false;
    size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::string_view id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const uint32_t size = LoadField<uint32_t>(bytes.data() + at + 4);
        at += 8;
        if (size > bytes.size() - at) {
            *error = "the \"" + std::string(id) + "\" chunk runs past the end of the file";
            return false;
        }
        const std::span<const uint8_t> chunk = bytes.subspan(at, size);
        // Only the first chunk of each kind counts; later duplicates are skipped like any other
        // chunk.
        if (id == "fmt " && !haveFmt) {
            *fmt = chunk;
            haveFmt = true;
        } else if (id == "data" && !haveData) {
            *body = chunk;
            haveData = true;
        } else if (id == "fact" && size >= 4 && !hasFact) {
            hasFact = true;
            factSamples = LoadField<uint32_t>(chunk.data());
        }
        at += size;
        if (size % 2 != 0 && at < bytes.size()) ++at;
    }
    // A fmt chunk shorter than 16 bytes is reported as if it were missing.
    if (!haveFmt || fmt->size() < 16) {
        *error = "no format (\"fmt \") chunk";
        return false;
    }
    if (!haveData) {
        *error = "no \"data\" chunk";
        return false;
    }
    return true;
}

bool WavFile::ReadPcm(std::span<const uint8_t> body, uint16_t bits, std::string* error) {
    // A GSM recording is copied with whatever rate it states; a PCM one
    // gets a new format record, which needs a real rate.
    if (sampleRate == 0) {
        *error = "a sample rate of 0 Hz";
        return false;
    }
    if (bits != 16) {
        *error = std::to_string(bits) + "-bit samples; expected 16-bit PCM";
        return false;
    }
    // The sample count is body.size() / 2, so an odd trailing byte is dropped. A 2^28-byte body
    // gives exactly 2^27 samples and passes, but two more bytes fail.
    if (int64_t(body.size() / 2) > kMaxSamples) {
        tooLong = true;
        *error = TooLong();
        return false;
    }
    // Setting the tag to plain PCM means an extensible PCM file comes out as an ordinary one.
    formatTag = kPcmTag;
    samples.resize(body.size() / 2);
    // The sample bytes are copied as they stand in the file.
    if (!samples.empty()) std::memcpy(samples.data(), body.data(), samples.size() * 2);
    return true;
}

bool WavFile::ReadGsm(std::span<const uint8_t> fmt, std::span<const uint8_t> body, std::string* error) {
    // The block alignment sits at offset 12 of the fmt chunk.
    const uint16_t blockAlign = LoadField<uint16_t>(fmt.data() + 12);
    if (blockAlign != kGsmBlockBytes) {
        *error = "GSM blocks of " + std::to_string(blockAlign) + " bytes; expected 65";
        return false;
    }
    if (body.size() % kGsmBlockBytes != 0) {
        *error = "GSM data of " + std::to_string(body.size()) + " bytes is not a whole number of 65-byte blocks";
        return false;
    }
    // What the blocks decode to; a fact chunk's count is only the size the
    // song stores beside them, whatever it says.
    if (int64_t(body.size() / kGsmBlockBytes) * GsmDecoder::kBlockSamples > kMaxSamples) {
        tooLong = true;
        *error = TooLong();
        return false;
    }
    // The extra byte count at offset 16 is read only when the chunk holds the full 18-byte record,
    // and it must fit in what follows.
    const size_t extra = fmt.size() >= size_t(kFormatBytes) ? LoadField<uint16_t>(fmt.data() + 16) : 0;
    if (fmt.size() >= size_t(kFormatBytes) && extra > fmt.size() - kFormatBytes) {
        *error = "the format chunk announces " + std::to_string(extra) + " extra bytes but holds only " +
                 std::to_string(fmt.size() - kFormatBytes);
        return false;
    }
    // Keeps 18 + extra bytes. A 20-byte chunk announcing 2 extra bytes keeps all 20. A 16-byte
    // chunk keeps its 16 bytes and is padded with zeros to 18, so its extra size reads as 0.
    formatRecord.assign(fmt.begin(), fmt.begin() + ptrdiff_t(std::min(fmt.size(), kFormatBytes + extra)));
    formatRecord.resize(kFormatBytes + extra, 0);  // a 16-byte record gets an extra size of 0
    data.assign(body.begin(), body.end());
    return true;
}

// Writes the fmt, fact and data chunks in that order, with the fact chunk holding sampleCount.
std::vector<uint8_t> WavFile::GsmFile(std::span<const uint8_t> record, uint32_t sampleCount,
                                      std::span<const uint8_t> blocks) {
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", record);
    std::vector<uint8_t> fact;
    AppendField(fact, sampleCount);
    PutChunk(chunks, "fact", fact);
    PutChunk(chunks, "data", blocks);
    return Riff(chunks);
}

// A 44-byte header from PcmWavHeader for one channel, followed by the samples' bytes as they stand
// in memory.
std::vector<uint8_t> WavFile::PcmFile(uint32_t rate, std::span<const int16_t> pcm) {
    const std::array<uint8_t, 44> header = PcmWavHeader(1, int32_t(rate), int32_t(pcm.size()));
    std::vector<uint8_t> out(header.begin(), header.end());
    out.resize(header.size() + pcm.size() * 2);
    if (!pcm.empty()) std::memcpy(out.data() + header.size(), pcm.data(), pcm.size() * 2);
    return out;
}
