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
// disk. A build that gives the same song data changes nothing; one that
// changes the sound goes on at the very sample that was due next, a fresh
// start there (Song::StartAt), unless the notes of the bar being heard
// moved: then it starts again at that bar's start. A build that fails is
// reported and the last good build keeps playing.
//
// Fill runs on the render thread; Poll and Prepare on a thread of their
// own. Loading a song sets the engine-wide settings (the noise sequence
// among them), so no song renders while one loads: before a load, the
// watch thread renders the song playing some way ahead into a bridge, and
// the render thread plays the bridge while the load holds the lock. Where
// one song takes over from another (a rebuild, or the loop going around),
// the first kSeamFrames of the new one are crossfaded with the old one
// going on, so that no seam is a hard cut nor a moment of silence.
class SongWatch {
public:
    // A note event at its time in the whole song.
    struct Note {
        int32_t time = 0;
        int32_t kind = 0;
        int32_t note = 0;
        int32_t velocity = 0;
        bool operator==(const Note&) const = default;
    };

    // Frames over which a new song takes over from the one before.
    static constexpr int32_t kSeamFrames = 256;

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
    using Notes = std::vector<std::vector<Note>>;  // per track

    // The engine-wide settings a song renders with (dsp/globals.h): the
    // watch thread keeps two songs' apart while it renders both.
    struct Engine {
        int32_t seed = 1;
        double rate = 0.0;
        int32_t tempo = 0;
        static Engine Now();
        void Use() const;
    };
    // Songs played before, waiting for Prepare to free them.
    static constexpr size_t kRetiredRoom = 4;

    // A song with its stream, loaded and placed.
    struct Loaded {
        std::unique_ptr<Song> song;
        std::unique_ptr<ExportStream> stream;
        Notes notes;             // every track's, as the song data holds them
        int32_t rangeFirst = 0;  // the range, in samples of the whole song
        int32_t rangeEnd = 0;
        int32_t start = 0;  // where the stream begins, in the whole song
    };

    // Compiles and checks; false after saying why.
    bool Build(SongInput* file);
    // Loads file's song and places its stream at the sample start chooses
    // from the song's notes (outside the range: the range's start). False
    // after saying why. Under the lock.
    template <typename Choose>
    bool Load(const SongInput& file, Choose chooseStart, Loaded* loaded);
    // Makes loaded the song playing; what played before goes to retired.
    void Switch(Loaded* loaded);
    // The bar of the song playing that holds sample position.
    int64_t BarOf(int64_t position) const;
    // Whether the notes of bar `bar` differ between a and b.
    bool NotesMoved(const Notes& a, const Notes& b, int64_t bar) const;
    void Remember(const SongInput& file);
    // The first input changed since it was built, or "".
    std::string Changed();
    // Under the lock: loads file in place of the song playing, where the
    // class comment says; what to tell the user.
    std::string Rebuilt(const SongInput& file);
    // Under the lock: renders loaded (unheard) from its start until it
    // reaches the song playing, which goes on into the bridge whenever
    // that runs low; each with its own engine settings. Where they met.
    int64_t CatchUp(Loaded* loaded, Engine* old, Engine* fresh);
    // Under the lock: the next count values of the range (going around for
    // a loop); how many there were.
    int32_t Render(int16_t* values, int32_t count);
    // Under the lock: the seam, from the stream playing, and around to the
    // range's start.
    void GoAround();
    void TakeSeam();
    // Values rendered ahead, handed out first: how many were taken.
    int32_t TakeBridge(int16_t* values, int32_t count);
    int32_t BridgeFrames();
    // Watch thread: renders ahead until the bridge holds enough to play
    // through a load, then runs load under the lock.
    template <typename Step>
    void WhileBridged(Step load);

    std::string path;
    Selection choice;
    bool loop = false;
    std::vector<uint8_t> firstBytes;
    int32_t firstRate = 0;
    std::vector<std::pair<std::string, Stamp>> stamps;  // every input, as last built
    double loadSeconds = 0.0;                           // the longest load so far

    // Set once the output has asked for sound: the player has loaded its
    // own song by then, so that builds here no longer race with it.
    std::atomic<bool> playing = false;

    std::mutex bridgeLock;  // over the bridge
    std::vector<int16_t> bridge;
    size_t bridgeRead = 0;

    std::mutex lock;              // over everything below
    SongInput current;            // the last good build, playing
    Loaded now;                   // the song playing
    Loaded spare;                 // the range from its start, for the next time around
    std::vector<Loaded> retired;  // played before; freed by Prepare
    int32_t bridgeTarget = 0;     // frames the bridge is filled to
    int64_t streamed = 0;         // samples handed out from now.stream
    bool ended = false;           // played to the end of the range without a loop
    std::vector<int16_t> seam;    // the song before, going on: faded out
    int32_t seamAt = 0;           // frames of the seam played
};
