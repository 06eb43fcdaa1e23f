#pragma once

#include <cstdint>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/compile_context.h"
#include "tools/song_source/song_source.h"

// Places a track's notes in samples: every note of every pattern it plays
// (swung, transposed), and its own event lines, in time order.
class EventCompiler {
public:
    explicit EventCompiler(CompileContext* context) : context(context) {}

    // The events of track index, in the order they play.
    bool Events(size_t index, std::vector<SongModel::Event>* out);

    // An event with what orders it among events of the same sample: releases
    // of pattern notes first (so a note repeated back to back is released
    // before it starts again), everything else in the order the source gives
    // it.
    struct OrderedEvent {
        int64_t time = 0;
        int32_t rank = 0;
        SongModel::Event event;
        SongSource::Place place;  // of the play or event line, for warnings
    };

private:
    bool PlayEvents(const SongSource::Track& track, const SongSource::Play& play, std::vector<OrderedEvent>* events);

    CompileContext* context;
};
