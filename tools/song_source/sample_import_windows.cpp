#include "tools/song_source/sample_import.h"

// This build has no libsndfile or libsamplerate: recordings are taken only as
// the sampler holds them (16-bit mono PCM, or GSM 6.10), as they are.
bool SampleImport::Convert(std::span<const uint8_t>, int32_t, Result*, std::string* error) {
    *error =
        "converting or resampling recordings is not available in this build (Windows); convert it to 16-bit "
        "mono PCM at the song's rate first, or build the song with the Linux songtool";
    return false;
}
