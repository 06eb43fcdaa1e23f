// songtool play SONG.bin: plays a song file in real time through the same
// player as the embedded song (clock, Escape to quit), after checking it.
#include <string>
#include <vector>

#include "app/real_time_playback.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/song_file.h"

int PlayCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) return kExitShowUsage;
    SongFile file;
    if (const int code = file.Load(args[0])) return code;
    return PlayInRealTime(file.bytes.data(), "songtool",
                          "songtool render SONG.bin [OUT.wav] writes it to a WAV file instead.");
}
