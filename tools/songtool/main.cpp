// songtool: renders, checks and describes song files, for the people who
// make them. Each command lives in its own file; adding one takes that file,
// its declaration and one line of the table below.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "song_file/song_check.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_input.h"

using Arguments = std::vector<std::string>;

// Each command function gets the arguments after the command's name and returns an exit code.
int RenderCommand(const Arguments& args);
int CheckCommand(const Arguments& args);
int InfoCommand(const Arguments& args);
int PlayCommand(const Arguments& args);
int BuildCommand(const Arguments& args);
int DumpCommand(const Arguments& args);
int ParametersCommand(const Arguments& args);
int ImportCommand(const Arguments& args);
int ExportMidiCommand(const Arguments& args);
int ExportDawCommand(const Arguments& args);

namespace {

// One row of the command table. main matches argv[1] against name. PrintUsage shows name, usage
// and summary. PrintCommandHelp adds details.
struct Command {
    const char* name;
    const char* usage;                  // the arguments after the name
    const char* summary;                // one line
    const char* details;                // for COMMAND --help: options and defaults
    int (*run)(const Arguments& args);  // args: what follows the name; returns an ExitCode
};

// Printed by PrintCommandHelp for each command whose usage mentions SONG, except build.
constexpr const char* kSong = "SONG is a song file, or a song source (built in memory first).\n";

// The CHOICES of render and play.
constexpr const char* kSelection =
    "CHOICES:\n"
    "  --bars A-B    write only bars A to B (or --bars A: one bar), counted from 1; the song still\n"
    "                renders from its start, so tails and effects are as in the whole song. A bar is\n"
    "                the source's beatsPerBar beats (4 for a song file) at the song's tempo. For export\n"
    "  --from-bar N  start at bar N as a sequencer does, and go on to the end: devices start fresh,\n"
    "                notes begun before N are left out, automation starts at its value at N. For\n"
    "                listening: play starts at once, however far into the song N lies\n"
    "  --solo TRACK  the output is this track's own (its stem: after its devices and gain); given\n"
    "                more than once, the tracks' outputs are added. TRACK is a name or a number\n"
    "                from 0 (the source's names; a song file's are track0, track1, ..., master)\n"
    "  --mute TRACK  keep the track out of the tracks it feeds; it still runs, and its side-chain\n"
    "                feeds stay, so every track it does not feed sounds as in the whole song\n";

// Rows are listed by PrintUsage in this order. main takes the first row whose name matches, so
// names must differ.
constexpr Command kCommands[] = {
    {"render", "[--threads N] [CHOICES] SONG [OUT.wav] | [--threads N] [CHOICES] --stems DIR SONG",
     "render a song into a WAV file, as player -w does, or each track into a WAV file in DIR",
     "  OUT.wav       by default the song's name with .wav (song.txt -> song.wav), beside it;\n"
     "                - writes it to standard output (a pipe or a file)\n"
     "  --stems DIR   one WAV per track, named after it (00-drums.wav, ..., 03-master.wav)\n"
     "  --threads N   render on N threads (1..64), by default one per core: the output is the same\n"
     "  --tail S      go on S seconds (0..60) after the song's end, with no new notes, to hear its\n"
     "                reverb and echoes die away; by default the output is the song's exact length\n"
     "  --max-minutes M  stop, writing nothing, when the first seconds show that the render would\n"
     "                take longer than M minutes (default 30); a render of over a minute is announced\n",
     RenderCommand},
    {"check", "SONG", "validate a song", "", CheckCommand},
    {"info", "SONG", "validate a song and summarise what it holds", "", InfoCommand},
    {"play", "[CHOICES] [--watch] [--loop] SONG",
     "play a song in real time, as player does; with a choice, that is rendered first",
     "  --watch       rebuild the song whenever its source or a recording changes on disk, and go on\n"
     "                at the start of the bar that was playing; a build that fails is shown and the\n"
     "                last good one keeps playing. Until Escape\n"
     "  --loop        play the bars chosen (or the song) again and again, until Escape: each time a\n"
     "                fresh start at the first bar, as --from-bar starts (not the exact stretch that\n"
     "                play --bars renders first, with what rings on into it)\n",
     PlayCommand},
    {"build", "[--werror] [--c-array NAME] SONG.txt [-o SONG.bin]", "compile a song source into a song file",
     "  -o SONG.bin   by default the source's name with .bin (song.txt -> song.bin), beside it;\n"
     "                the track and device names go beside that, into SONG.names\n"
     "  --werror      treat warnings as errors: write nothing and exit with 2\n"
     "  --c-array NAME  write the song data as a C header defining NAME and NAME_size, for a\n"
     "                program that plays it with the C library (songplayer.h); by default the\n"
     "                source's name with .h; no names file\n",
     BuildCommand},
    {"dump", "SONG [-o SONG.txt]", "write a song as a song source that builds the same bytes",
     "  -o SONG.txt   by default the source goes to standard output (as with -o -); a song with\n"
     "                sampler recordings needs a file, and they go beside SONG.txt. Names come\n"
     "                from SONG.names beside a song file, if songtool build wrote one\n",
     DumpCommand},
    {"parameters", "[DOC.md]", "print every device's parameter table, or refresh the tables in a document",
     "  DOC.md        rewrite the tables between its parameter markers (as in docs/song-format.md)\n"
     "                in place; without it, the tables and their markers go to standard output\n",
     ParametersCommand},
    {"import", "[--map CH:CC=PARAMETER]... [--instrument TYPE] [--rate HZ] [--presets DIR] FILE.mid [-o OUT.txt]",
     "write a song source from a Standard MIDI File (formats 0 and 1)",
     "  -o OUT.txt    by default the file's name with .txt, beside it; - writes it to standard output\n"
     "  --map CH:CC=PARAMETER  controller CC (0..127, or bend for the pitch bend) of channel CH (1..16)\n"
     "                moves the instrument's PARAMETER (1:74=cutoff); 0..127 spans its whole range\n"
     "  --instrument TYPE  every track's instrument, to edit: subtractive (the default) or fm\n"
     "  --rate HZ     the song's sample rate (default 44100)\n"
     "  --presets DIR the LV2 presets of the song player's plugins in DIR (and its folders) give the\n"
     "                tracks their devices, by label: \"lead\" the first device of track lead, \"lead 2\"\n"
     "                its second, ...; \"master\" the master's (as songtool export-daw writes them)\n"
     "Each note starts and ends on the sample nearest its MIDI time (an exact half: the even one).\n"
     "What the song cannot hold (velocities, aftertouch, program changes, unmapped controllers)\n"
     "is named on stderr once per kind, with a count (docs/daw.md)\n",
     ImportCommand},
    {"export-midi", "SONG [-o FILE.mid]", "write a song's notes as a format-1 MIDI file",
     "  -o FILE.mid   by default the song's name with .mid, beside it. One MIDI track per track\n"
     "                with notes, the song's tempo; every event on a tick that songtool import\n"
     "                turns back into its sample (docs/daw.md)\n",
     ExportMidiCommand},
    {"export-daw", "SONG [-o DIR]", "write a song for a sequencer: its notes as MIDI, its devices as LV2 presets",
     "  -o DIR        by default the song's name with -daw, beside it (song.txt -> song-daw/): DIR/song.mid\n"
     "                and the bundle DIR/song.lv2 with a preset per device, labelled \"TRACK\" for a track's\n"
     "                first device, \"TRACK 2\" for its second, ...; songtool import DIR/song.mid --presets DIR\n"
     "                gives the song back. Gains, routing and automation are not carried (docs/daw.md)\n",
     ExportDawCommand},
};

// Two passes. The first finds the widest "name usage" text so that every summary starts in the
// same column.
void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: songtool COMMAND [ARGUMENTS]\n\ncommands:\n");
    size_t width = 0;
    for (const Command& command : kCommands) {
        // The 1 counts the space that joins name and usage when each line is built in the second
        // pass.
        width = std::max(width, std::strlen(command.name) + 1 + std::strlen(command.usage));
    }
    for (const Command& command : kCommands) {
        const std::string line = std::string(command.name) + " " + command.usage;
        std::fprintf(to, "  %-*s  %s\n", int(width), line.c_str(), command.summary);
    }
    // The shift by 20 turns the default limit from bytes into megabytes for display.
    std::fprintf(to,
                 "\nEvery command that reads a song refuses one that would need more than %lld MB of\n"
                 "memory to play; --max-memory MB sets another limit.\n"
                 "Each command replaces its own output (a song file, a names file, a WAV file, a source)\n"
                 "every time it runs, but never a file it reads from (the song, its recordings, its names)\n"
                 "or a file of another kind (a WAV where a song file goes); --force replaces them.\n"
                 "-- ends the options: what follows are file names, even one that begins with -.\n"
                 "songtool COMMAND --help shows one command's usage.\n"
                 "exit status: 0 success, 1 failure of the system (file, device), 2 bad input or usage\n",
                 static_cast<long long>(SongCheck::kDefaultMaxMemory >> 20));
}

// Both spellings are accepted wherever help is checked.
bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// Takes "--max-memory MB" out of the arguments (any command that reads a
// song takes it) into SongInput::maxMemory. False if its value is not a
// whole number of megabytes, 1 or more.
bool TakeMaxMemory(Arguments* args) {
    // Every occurrence is taken out; each one overwrites maxMemory, so the last one wins.
    for (size_t i = 0; i < args->size(); ++i) {
        if ((*args)[i] != "--max-memory") continue;
        // "--max-memory" as the last argument, with no value after it, is refused.
        if (i + 1 >= args->size()) return false;
        const std::string& text = (*args)[i + 1];
        int64_t megabytes = 0;
        const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
        // The whole text must parse: "12x" leaves end short and is refused. The cap of 2^40 MB
        // keeps the shift by 20 below 2^60, within int64_t.
        if (fault != std::errc() || end != text.data() + text.size() || megabytes < 1 ||
            megabytes > (int64_t(1) << 40)) {
            return false;
        }
        // Megabytes become bytes, so 4096 becomes 4294967296.
        SongInput::maxMemory = megabytes << 20;
        args->erase(args->begin() + std::ptrdiff_t(i), args->begin() + std::ptrdiff_t(i) + 2);
        // Erasing two entries moves the next argument into position i. Stepping back lets the
        // loop's increment look at i again. At i = 0 the unsigned value wraps and the increment
        // brings it back to 0.
        --i;
    }
    return true;
}

// songtool COMMAND --help: the command's usage, options and defaults.
void PrintCommandHelp(const Command& command) {
    // build's usage contains SONG, but it is excluded and gets no kSong paragraph.
    const bool takesSong = std::strstr(command.usage, "SONG") != nullptr && std::strcmp(command.name, "build") != 0;
    std::printf("usage: songtool %s %s\n  %s\n\n%s%s", command.name, command.usage, command.summary,
                takesSong ? kSong : "", command.details);
    // Only render and play take CHOICES, so only they get the kSelection text.
    if (std::strcmp(command.name, "render") == 0 || std::strcmp(command.name, "play") == 0) {
        std::fputs(kSelection, stdout);
    }
}

// What follows the command's name, less the options every command takes
// (--, --force, --max-memory); false after saying why.
bool CommandArguments(int argc, char** argv, Arguments* args) {
    // argv[0] is the program and argv[1] the command name. main calls Run only when argc is at
    // least 2, so argv + 2 never passes argv + argc.
    args->assign(argv + 2, argv + argc);
    // "--" ends the options: what follows are file names, even those
    // that begin with "-", which the commands get as "./-name".
    Arguments operands;
    // Only the first "--" ends the options. A later "--" starts with "-", so it becomes "./--".
    // For example, "-- -x" gives the operand "./-x", which the command cannot mistake for an
    // option.
    if (const auto end = std::find(args->begin(), args->end(), "--"); end != args->end()) {
        for (auto it = end + 1; it != args->end(); ++it) {
            operands.push_back(it->starts_with("-") ? "./" + *it : *it);
        }
        // Operands are removed before --force and --max-memory are looked for, so a file named
        // --force after "--" is not taken as the flag.
        args->erase(end, args->end());
    }
    // Only the first --force is removed. A second one stays in args and reaches the command.
    if (const auto force = std::find(args->begin(), args->end(), "--force"); force != args->end()) {
        // OutputFile::force is shared with every command and is read by OutputFile::Keep.
        OutputFile::force = true;
        args->erase(force);
    }
    if (!TakeMaxMemory(args)) {
        std::fprintf(stderr, "songtool: --max-memory takes a number of megabytes, such as --max-memory 4096\n");
        return false;
    }
    // Operands go back at the end, after whatever options the command still has to parse.
    args->insert(args->end(), operands.begin(), operands.end());
    return true;
}

// Runs the command; returns songtool's exit status, after printing the
// command's usage if its arguments were wrong.
int Run(const Command& command, int argc, char** argv) {
    int code = kExitOk;
    // Catches a std::bad_alloc thrown while splitting the arguments or while the command runs.
    try {
        Arguments args;
        // CommandArguments has already printed why, so no usage line follows.
        if (!CommandArguments(argc, argv, &args)) return kExitBadInput;
        code = command.run(args);
    } catch (const std::bad_alloc&) {
        // Unwinding has removed any half-written output file.
        std::fprintf(stderr, "songtool: out of memory: the song needs more than this system allows\n");
        return kExitSystemFailure;
    }
    // Only a successful command has stdout checked. ferror also catches a write that failed
    // earlier, before this flush.
    if (code == kExitOk && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        // What a command prints is its result: losing it is a failure.
        std::fprintf(stderr, "songtool: standard output: write failed: %s\n", std::strerror(errno));
        return kExitSystemFailure;
    }
    // Every code except kExitShowUsage passes through unchanged. kExitShowUsage ends as
    // kExitBadInput after the usage lines.
    if (code != kExitShowUsage) return code;
    std::fprintf(stderr, "usage: songtool %s %s\n", command.name, command.usage);
    // Commands whose usage mentions CHOICES also get a short list of them, pointing to the full
    // help.
    if (std::strstr(command.usage, "CHOICES") != nullptr) {
        std::fprintf(stderr, "CHOICES: --bars A-B, --from-bar N, --solo TRACK, --mute TRACK (see songtool %s --help)\n",
                     command.name);
    }
    return kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    // With no command given, the full usage goes to stderr with a bad-input status.
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitBadInput;
    }
    // "help", "--help" or "-h" in place of a command prints the full usage to stdout and succeeds.
    if (IsHelp(argv[1]) || std::strcmp(argv[1], "help") == 0) {
        PrintUsage(stdout);
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        // Help is recognised only right after the command's name. A --help further on reaches the
        // command as an ordinary argument.
        if (argc >= 3 && IsHelp(argv[2])) {
            PrintCommandHelp(command);
            return kExitOk;
        }
        return Run(command, argc, argv);
    }
    // Reached only when no table row matched argv[1].
    std::fprintf(stderr, "songtool: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return kExitBadInput;
}
