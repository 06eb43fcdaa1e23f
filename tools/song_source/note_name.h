#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Note names with the octave number: C4 is note 60, A4 (440 Hz) note 69,
// C-1 note 0. Sharps (#) and flats (b) shift by a semitone. Song data holds
// notes 0..255, so names run up to D#20; numbers 0..255 are notes too.
class NoteName {
public:
    static constexpr int32_t kHighest = 255;

    // The note for "C#3", "Eb2", "c4", "B-1" or "61"; false for anything else
    // or for a note outside 0..255.
    static bool Parse(std::string_view text, int32_t* note);
    // "C#3" style, sharps only.
    static std::string Format(int32_t note);
};
