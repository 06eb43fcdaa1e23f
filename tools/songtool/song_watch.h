#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/export_stream.h"
#include "engine/song.h"
#include "tools/songtool/selection.h"
#include "tools/songtool/song_input.h"

// songtool play --watch: plays a song (or bars of it, once or in a loop)
// and rebuilds it whenever its source or one of its recordings changes on
// disk, going on at the start of the bar that was playing, as --from-bar
// starts (Song::StartAt). A build that fails is reported and the last good
// build keeps playing.
//
// Fill runs on the render thread; Poll on a thread of its own. Loading a
// song sets the engine-wide settings, so songs are loaded under the lock
// that Fill takes; compiling and checking happen outside it.
class SongWatch {
public:
    // Loads and builds the song (its errors on stderr); false if it cannot
    // be played. selection: --bars, --solo and --mute as given.
    bool Start(const std::string& path, const Selection& selection, bool loop);

    // The song data of the first build, for the player to open its output.
    const std::vector<uint8_t>& FirstBytes() const { return firstBytes; }
    int32_t FirstSampleRate() const { return firstRate; }

    // Render thread: fills count interleaved values.
    void Fill(int16_t* values, int32_t count);
    // Watch thread: rebuilds if an input changed; returns at once otherwise.
    void Poll();
    // Watch thread: for a loop, loads the song for the next time around,
    // and lets go of the one played before, so that the render thread
    // neither loads nor frees a song.
    void Prepare();

    // Samples of the output ring: how far rendering runs ahead of what is
    // heard. Set before playback.
    int32_t aheadSamples = 0;
    std::FILE* messages = stderr;

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    // Compiles and checks; false after saying why.
    bool Build(SongInput* file);
    // A song and stream of file starting at the start of bar (from 1; 0, or
    // a bar outside the range, starts at the range's start). Under lock.
    bool Begin(const SongInput& file, int64_t bar);
    // A song of file and its stream with the choices made, its range in
    // *selection, starting as Begin says. False after saying why.
    static bool Load(const SongInput& file, int64_t bar, Selection* selection, std::unique_ptr<Song>* song,
                     std::unique_ptr<ExportStream>* stream);
    // The bar of the song playing that holds sample position.
    int64_t BarOf(int64_t position) const;
    void Remember(const SongInput& file);
    bool Changed();

    std::string path;
    Selection choice;
    bool loop = false;
    std::vector<uint8_t> firstBytes;
    int32_t firstRate = 0;
    std::vector<std::pair<std::string, Stamp>> stamps;  // every input, as last built

    // Set once the output has asked for sound: the player has loaded its
    // own song by then, so that builds here no longer race with it.
    std::atomic<bool> playing = false;

    std::mutex lock;    // over everything below
    SongInput current;  // the last good build, playing
    std::unique_ptr<Song> song;
    std::unique_ptr<ExportStream> stream;
    std::unique_ptr<Song> spare;  // the range from its start, for the next time around
    std::unique_ptr<ExportStream> spareStream;
    std::unique_ptr<Song> retired;  // played to its end; freed by Prepare
    std::unique_ptr<ExportStream> retiredStream;
    int32_t rangeFirst = 0;  // the range, in samples of the whole song
    int32_t rangeEnd = 0;
    int32_t streamStart = 0;  // where the stream began, in the whole song
    int64_t streamed = 0;     // samples handed out since then
    bool ended = false;       // played to the end of the range without a loop
};
