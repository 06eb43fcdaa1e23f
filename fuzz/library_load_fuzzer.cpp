// Any bytes through the C library, as a program would pass them: they load
// (and render a few blocks of odd sizes, muted and moved) or say why, and
// the message is a whole, ended string.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "include/songplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char error[64];
    std::memset(error, 'x', sizeof error);
    songplayer* player = songplayer_load(data, size, error, sizeof error);
    if (std::memchr(error, '\0', sizeof error) == nullptr) fuzz::Broken("the error message is not ended");
    if (player == nullptr) {
        if (error[0] == '\0') fuzz::Broken("no player and no message");
        return 0;
    }
    if (size > 0 && data[size - 1] % 2 == 0) songplayer_mute_track(player, int32_t(data[0]) % 4);
    songplayer_start_at(player, int32_t(size));
    std::vector<int16_t> values(2 * 300);
    std::vector<float> floats(2 * 300);
    songplayer_render_s16(player, values.data(), 1);
    songplayer_render_float(player, floats.data(), 150);
    songplayer_render_s16(player, values.data(), 300);
    songplayer_free(player);
    return 0;
}
