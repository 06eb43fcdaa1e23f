// songtool check SONG.bin: validates a song file; says "ok" and what a render
// of it will cost, or what is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/songtool/exit_code.h"
#include "tools/songtool/render_cost.h"
#include "tools/songtool/song_input.h"

int CheckCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) return kExitShowUsage;
    SongInput file;
    if (const int code = file.Load(args[0])) return code;
    std::printf("%s: ok\nrender estimate: %s\n", file.path.c_str(),
                RenderCost(file.bytes, *file.check).Summary().c_str());
    return kExitOk;
}
