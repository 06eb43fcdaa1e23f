/*
 * Turns note names and plain numbers into note numbers 0..255 and back. Parse reads a letter, an
 * optional sharp or flat and a signed octave, adds twelve per octave above -1, and checks the
 * total only at the end; Format writes sharps only.
 */
#include "tools/song_source/note_name.h"

#include "tools/song_source/number_text.h"

namespace {

// Semitones above C of the natural notes A..G.
constexpr int32_t kLetterOffsets[] = {9, 11, 0, 2, 4, 5, 7};
constexpr const char* kSharpNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

bool NoteName::Parse(std::string_view text, int32_t* note) {
    int64_t value = 0;
    if (text.empty()) return false;
    if (text[0] >= '0' && text[0] <= '9') {
        if (!NumberText::ParseInt(text, &value)) return false;
    } else {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'g') letter = char(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'G') return false;
        value = kLetterOffsets[letter - 'A'];
        size_t i = 1;
        if (i < text.size() && text[i] == '#') {
            ++value;
            ++i;
        } else if (i < text.size() && text[i] == 'b') {
            --value;
            ++i;
        }
        int64_t octave = 0;
        const std::string_view digits = text.substr(i);
        // Every name needs an octave, and a leading plus is refused here even though ParseInt
        // would strip it.
        if (digits.empty() || digits[0] == '+' || !NumberText::ParseInt(digits, &octave)) return false;
        if (octave < -1 || octave > 21) return false;
        // "Eb2" gives 4 - 1 + (2 + 1) * 12 = 39, and "D#20" gives 3 + 21 * 12 = 255.
        value += (octave + 1) * 12;
    }
    // Octaves up to 21 pass the check above, but C21 gives 264 and "Cb-1" gives -1; both are
    // refused here.
    if (value < 0 || value > kHighest) return false;
    *note = int32_t(value);
    return true;
}

std::string NoteName::Format(int32_t note) {
    return std::string(kSharpNames[note % 12]) + std::to_string(note / 12 - 1);
}
