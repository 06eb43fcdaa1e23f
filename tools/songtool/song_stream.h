#pragma once

#include <cstdint>
#include <vector>

#include "tools/songtool/song_render.h"

class Song;

// A chosen part of a song rendered as it is played (songtool play from a
// bar): the values are those SongRender writes for the same request, made in
// the same 100-sample blocks, handed out in whatever counts the output asks
// for. Past the request's end it gives silence. Allocates only when built.
class SongStream {
public:
    // request.first must be 0: the song starts where the stream does.
    SongStream(Song* song, const SongRender::Request& request);

    // Fills count interleaved values; returns how many came from the song
    // (the rest, past the end, are silence).
    int32_t Fill(int16_t* values, int32_t count);

    // Whether every value of the request has been handed out.
    bool Done() const { return position >= request.end && next == ready; }

private:
    void RenderBlock();

    Song* song;  // not owned
    SongRender::Request request;
    int32_t position = 0;         // samples rendered
    std::vector<int16_t> block;   // one block of interleaved values
    std::vector<int16_t> master;  // the song's own output for the block
    int32_t next = 0;             // first value of block not handed out
    int32_t ready = 0;            // values in block
};
