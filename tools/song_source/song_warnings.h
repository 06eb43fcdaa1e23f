#pragma once

#include <cstdint>
#include <vector>

#include "tools/song_source/fm_sidebands.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/source_error.h"

// Mistakes that still build a song but are most likely not what was meant:
// a track that reaches no output, a repeated pattern that is not whole bars,
// overlapping or duplicated notes, notes or automation past the song's end,
// a side-chain that no compressor listens to or a compressor listening to no
// side-chain, notes for a track without an instrument, an instrument that
// never plays, a sampler without a recording, a note started and never
// released, pitches no one hears or that alias (fm sidebands included), sound routed into a track
// whose instrument replaces it, a track routed twice into the same track. The compiler gathers the
// facts as it places everything in samples; Find draws the warnings.
class SongWarnings {
public:
    using Place = SongSource::Place;

    // A note start (kind 0) or release (1) of a track, where the source gave it.
    struct Note {
        int64_t time = 0;  // samples
        int32_t kind = 0;
        int32_t note = 0;
        Place place;
    };
    struct Track {
        std::vector<Note> notes;          // in the order they are played
        std::vector<int64_t> pointTimes;  // automation points, in samples
        std::vector<Place> pointPlaces;
        std::vector<int32_t> inputSources;  // track indices, main and side-chain
        // Its inputs, then the sends to it: the track, the first channel
        // fed (0 or 1 the signal, 2 only the side-chain) and where.
        struct Route {
            int32_t source = 0;
            int32_t firstChannel = 0;
            Place place;
        };
        std::vector<Route> routes;
        bool hasSideChainInput = false;
        Place sideChainPlace;
        bool compressorListens = false;  // a compressor with sideChain on (or automated)
        int32_t listening = -1;          // index of the first compressor with sideChain on, or -1
        int32_t instrument = -1;         // index of the first instrument in the chain
        bool pitched = false;            // an fm or subtractive synth plays the notes' pitches
        // What its synths' settings add to a note: the frequency heard is
        // the note's pitchUp semitones up, times ratio (the highest such).
        double pitchUp = 0.0;
        double ratio = 1.0;
        int32_t synths = 0;
        // An fm synth's sidebands (of several, the one reaching highest).
        FmSidebands sidebands;
        std::vector<int32_t> emptySamplers;  // indices of samplers without a recording
    };

    // Warnings in source order, each "warning: ..." with its place.
    static std::vector<SourceError> Find(const SongSource& song, const std::vector<Track>& tracks, int64_t sampleCount);

    // Notes heard outside lowestHeard..highestHeard (20 Hz..20 kHz) are
    // warned of; so are those at or above half the sample rate. What is
    // heard is the note as the track's synths tune it (pitchUp, ratio). A
    // note heard below half the rate whose fm sidebands reach it is warned
    // of too.
    static constexpr double kLowestHeard = 20.0;      // Hz
    static constexpr double kHighestHeard = 20000.0;  // Hz
};
