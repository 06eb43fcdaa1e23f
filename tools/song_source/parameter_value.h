#pragma once

#include <string>
#include <string_view>

#include "tools/song_source/parameter_table.h"

// One parameter value as a source writes it: a number in the parameter's
// unit ("5 ms", "800 Hz", "-3 dB", "0.7"), a named choice ("notch", "on"),
// a normalised value as stored ("0.25 norm") or the raw bits of a stored
// float ("0x7fc00000 bits", for values no number spells).
class ParameterValue {
public:
    struct Parsed {
        bool ok = false;
        float value = 0.0f;        // normalised, as stored in the song data
        bool unitAtFault = false;  // the unit word, not the number, is wrong
        std::string message;       // what was expected, when not ok
    };

    // entry is null for a value beyond the device's table, which only has the
    // normalised form. unit is "" when the source gives none.
    static Parsed Parse(const ParameterDescription* entry, std::string_view text, std::string_view unit);

    // The most readable text that Parse turns back into exactly this value:
    // the parameter's unit wherever that survives the round trip, else the
    // normalised value, else the bits.
    static std::string Format(const ParameterDescription* entry, float value);

    // Whether a unit word names the entry's unit ("hz" for "Hz", "semitones"
    // for "st").
    static bool SameUnit(std::string_view written, std::string_view unit);
};
