#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/dump_names.h"
#include "tools/song_source/dump_times.h"
#include "tools/song_source/play_dump.h"

class SongNames;

// Writes song data back as a song source that SongCompiler turns into the
// same bytes: parameters in their units wherever that reproduces the stored
// value exactly (else normalised), gains in dB where a short number of them
// is exact, notes as patterns of a bar repeated where bars repeat (else one
// pattern, else an explicit event list), and each sampler
// recording as a GSM WAV file whose blocks are copied back as they are.
// Before returning, the result is built and compared with the input.
class SongDumper {
public:
    struct File {
        std::string name;  // beside the source: the source refers to it by this name
        std::vector<uint8_t> bytes;
    };

    // data must pass SongCheck. Recording files are named
    // sampleStem-trackT-deviceD.wav. Tracks and devices take the names
    // given (those that fit the song), else track0, ..., master and their
    // types. False with *error if the data cannot be read or the dump would
    // not rebuild the same bytes.
    static bool Dump(std::span<const uint8_t> data, const std::string& sampleStem, std::string* text,
                     std::vector<File>* files, std::string* error, const SongNames* names = nullptr);

private:
    // How a track's notes are written: with the source's own patterns and
    // plays (from the names file); as patterns of a bar, repeated where bars
    // repeat; as one pattern of note lines; or event by event.
    enum class NoteForm { Plays, Bars, Flat, Events };

    SongDumper(const SongModel& song, const std::string& sampleStem, const SongNames* given);

    std::string Text(std::vector<File>* files);
    // Writes every track with its own notes instead of the source's plays;
    // false if none was written with plays.
    bool DropPlays();
    // Writes each track whose events came back otherwise in rebuilt in the
    // next, plainer form; false if none can change.
    bool Plainer(std::span<const uint8_t> rebuilt);

    const SongModel& song;
    const std::string& sampleStem;
    DumpNames names;
    DumpTimes times;
    PlayDump plays;
    std::vector<NoteForm> forms;  // per track
};
