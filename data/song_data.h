#pragma once

#include <cstdint>

// The song compiled into the player (generated at build time).
extern const uint8_t kSongData[];
extern const int32_t kSongSize;
