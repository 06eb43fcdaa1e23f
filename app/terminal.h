#pragma once

#include <cstdio>

// Whether a stream is a terminal, where a line redrawn in place ("\r") shows
// as one changing line; in a file or a pipe every redraw stays, so progress
// is written there as whole lines, few and far between.
class Terminal {
public:
    static bool Is(std::FILE* stream);
    // The most often a progress line is written where the stream is not a
    // terminal.
    static constexpr double kLineSeconds = 5.0;
};
