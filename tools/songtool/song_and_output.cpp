/*
 * Reads SONG [-o OUT] in either order: one song argument that does not start with '-' and at most
 * one -o with a value. Anything else, a repeat or a missing song gives kExitShowUsage.
 */
#include "tools/songtool/song_and_output.h"

#include "tools/songtool/exit_code.h"

int SongAndOutput::Parse(const std::vector<std::string>& args, SongAndOutput* parsed) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && parsed->output.empty()) {
            parsed->output = args[++i];
        } else if (parsed->song.empty() && !args[i].empty() && args[i][0] != '-') {
            parsed->song = args[i];
        } else {
            return kExitShowUsage;
        }
    }
    return parsed->song.empty() ? kExitShowUsage : kExitOk;
}
