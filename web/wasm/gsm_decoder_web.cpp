#include <algorithm>
#include <cstring>

#include "instruments/gsm_decoder.h"
#include "web/wasm/decoded_recordings.h"

// In the browser the recordings come decoded with the song: a recording is
// found by its compressed bytes. One the table does not hold (the page plays
// only the embedded song) decodes to nothing, as undecodable data does.
std::vector<int16_t> GsmDecoder::Decode(const uint8_t* data, int32_t size) {
    if (DecodedLength(size) == 0) return {};
    for (int32_t i = 0; i < kDecodedRecordingCount; ++i) {
        const DecodedRecording& recording = kDecodedRecordings[i];
        if (recording.gsmSize == size && std::memcmp(recording.gsm, data, size_t(size)) == 0) {
            return std::vector<int16_t>(recording.samples, recording.samples + recording.sampleCount);
        }
    }
    return {};
}
