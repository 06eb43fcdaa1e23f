#pragma once

#include <cstdint>

// The embedded song's GSM 6.10 recordings as libgsm decodes them on the
// build machine (decode_recordings.cpp writes this table at build time): the
// browser has no GSM decoder, and these are the very samples the Linux
// player decodes when it loads the song.
struct DecodedRecording {
    const uint8_t* gsm;      // the compressed recording, as the song holds it
    int32_t gsmSize;         // bytes
    const int16_t* samples;  // what GsmDecoder::Decode makes of it
    int32_t sampleCount;
};

extern const DecodedRecording kDecodedRecordings[];
extern const int32_t kDecodedRecordingCount;
