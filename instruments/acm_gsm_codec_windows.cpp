/*
 * Implements AcmGsmCodec with the Windows Audio Compression Manager. Decode and Encode each build
 * a GSM 6.10 format and a 16-bit mono PCM format at one rate, then pass them to Convert in
 * opposite directions. Convert opens a single stream and feeds it chunks of whole blocks, so the
 * codec state carries on from chunk to chunk.
 */
#include "instruments/acm_gsm_codec.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>

namespace {

// Any rate the codec lists will do: GSM frames are the same at every rate.
constexpr DWORD kRate = 8000;
// Blocks per conversion call; the stream carries the state across calls.
constexpr int32_t kChunkBlocks = 256;

GSM610WAVEFORMAT GsmFormat() {
    GSM610WAVEFORMAT format{};
    format.wfx.wFormatTag = WAVE_FORMAT_GSM610;
    format.wfx.nChannels = 1;
    format.wfx.nSamplesPerSec = kRate;
    // 8000 × 65 / 320 gives 1625 bytes per second.
    format.wfx.nAvgBytesPerSec = kRate * AcmGsmCodec::kBlockBytes / AcmGsmCodec::kBlockSamples;
    format.wfx.nBlockAlign = AcmGsmCodec::kBlockBytes;
    format.wfx.wBitsPerSample = 0;
    // Counts the bytes after the common header, which the codec reads as wSamplesPerBlock.
    format.wfx.cbSize = sizeof format - sizeof format.wfx;
    format.wSamplesPerBlock = AcmGsmCodec::kBlockSamples;
    return format;
}

WAVEFORMATEX PcmFormat() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kRate;
    format.nAvgBytesPerSec = kRate * 2;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    return format;
}

// Converts `blocks` blocks from `from` to `to`, chunk by chunk through one
// stream; every chunk must come out whole.
bool Convert(WAVEFORMATEX* source, WAVEFORMATEX* destination, const uint8_t* from, int32_t fromBlockBytes, uint8_t* to,
             int32_t toBlockBytes, int32_t blocks) {
    HACMSTREAM stream = nullptr;
    // A nonzero result, such as when no installed driver converts between these two formats, makes
    // the whole call return false.
    if (acmStreamOpen(&stream, nullptr, source, destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) {
        return false;
    }
    bool ok = true;
    // For 600 blocks the chunks are 256, 256 and 88. For 0 blocks the loop never runs, and the
    // stream is opened and closed with true returned.
    for (int32_t done = 0; ok && done < blocks; done += kChunkBlocks) {
        const int32_t count = std::min(kChunkBlocks, blocks - done);
        ACMSTREAMHEADER header{};
        header.cbStruct = sizeof header;
        // The header's source pointer is non-const, although the source is only read.
        header.pbSrc = const_cast<LPBYTE>(from + size_t(done) * size_t(fromBlockBytes));
        header.cbSrcLength = DWORD(count * fromBlockBytes);
        header.pbDst = to + size_t(done) * size_t(toBlockBytes);
        header.cbDstLength = DWORD(count * toBlockBytes);
        if (acmStreamPrepareHeader(stream, &header, 0) != 0) {
            ok = false;
            break;
        }
        DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN;
        if (done == 0) flags |= ACM_STREAMCONVERTF_START;
        // A single chunk gets both START and END.
        if (done + count == blocks) flags |= ACM_STREAMCONVERTF_END;
        // The source and destination must be used in full, so a chunk converted only in part
        // counts as a failure.
        ok = acmStreamConvert(stream, &header, flags) == 0 && header.cbSrcLengthUsed == header.cbSrcLength &&
             header.cbDstLengthUsed == header.cbDstLength;
        // Unprepared even after a failed conversion, before the loop ends or the stream closes.
        acmStreamUnprepareHeader(stream, &header, 0);
    }
    acmStreamClose(stream, 0);
    return ok;
}

}  // namespace

bool AcmGsmCodec::Decode(const uint8_t* data, int32_t blocks, int16_t* out) {
    GSM610WAVEFORMAT gsm = GsmFormat();
    WAVEFORMATEX pcm = PcmFormat();
    return Convert(&gsm.wfx, &pcm, data, kBlockBytes, reinterpret_cast<uint8_t*>(out), kBlockSamples * 2, blocks);
}

bool AcmGsmCodec::Encode(const int16_t* samples, int32_t blocks, uint8_t* out) {
    GSM610WAVEFORMAT gsm = GsmFormat();
    WAVEFORMATEX pcm = PcmFormat();
    return Convert(&pcm, &gsm.wfx, reinterpret_cast<const uint8_t*>(samples), kBlockSamples * 2, out, kBlockBytes,
                   blocks);
}
