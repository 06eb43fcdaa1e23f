// songtool: renders, checks and describes song files, for the people who
// make them. Each command lives in its own file; adding one takes that file,
// its declaration and one line of the table below.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/songtool/exit_code.h"

using Arguments = std::vector<std::string>;

int RenderCommand(const Arguments& args);
int CheckCommand(const Arguments& args);
int InfoCommand(const Arguments& args);
int PlayCommand(const Arguments& args);
int BuildCommand(const Arguments& args);
int DumpCommand(const Arguments& args);

namespace {

struct Command {
    const char* name;
    const char* usage;                  // the arguments after the name
    const char* summary;                // one line
    int (*run)(const Arguments& args);  // args: what follows the name; returns an ExitCode
};

constexpr Command kCommands[] = {
    {"render", "[--threads N] SONG.bin [OUT.wav] | --stems DIR SONG.bin",
     "render a song file into a WAV file, as player -w does, or each track into a WAV file in DIR", RenderCommand},
    {"check", "SONG.bin", "validate a song file", CheckCommand},
    {"info", "SONG.bin", "validate a song file and summarise what it holds", InfoCommand},
    {"play", "SONG.bin", "play a song file in real time, as player does", PlayCommand},
    {"build", "SONG.txt [-o SONG.bin]", "compile a song source into a song file", BuildCommand},
    {"dump", "SONG.bin [-o SONG.txt]", "write a song file as a song source that builds the same bytes", DumpCommand},
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: songtool COMMAND [ARGUMENTS]\n\ncommands:\n");
    size_t width = 0;
    for (const Command& command : kCommands) {
        width = std::max(width, std::strlen(command.name) + 1 + std::strlen(command.usage));
    }
    for (const Command& command : kCommands) {
        const std::string line = std::string(command.name) + " " + command.usage;
        std::fprintf(to, "  %-*s  %s\n", int(width), line.c_str(), command.summary);
    }
    std::fprintf(to,
                 "\nsongtool COMMAND --help shows one command's usage.\n"
                 "exit status: 0 success, 1 failure of the system (file, device), 2 bad input or usage\n");
}

bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitBadInput;
    }
    if (IsHelp(argv[1]) || std::strcmp(argv[1], "help") == 0) {
        PrintUsage(stdout);
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        if (argc >= 3 && IsHelp(argv[2])) {
            std::printf("usage: songtool %s %s\n  %s\n", command.name, command.usage, command.summary);
            return kExitOk;
        }
        const int code = command.run(Arguments(argv + 2, argv + argc));
        if (code == kExitOk && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
            // What a command prints is its result: losing it is a failure.
            std::fprintf(stderr, "songtool: standard output: write failed: %s\n", std::strerror(errno));
            return kExitSystemFailure;
        }
        if (code != kExitShowUsage) return code;
        std::fprintf(stderr, "usage: songtool %s %s\n", command.name, command.usage);
        return kExitBadInput;
    }
    std::fprintf(stderr, "songtool: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return kExitBadInput;
}
