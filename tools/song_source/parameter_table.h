#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How one device parameter is written in a song source: its name (the
// device's field name), its unit, and the device's own pair of conversions
// between the normalised value that the song data stores and the value the
// device keeps in its field.
struct ParameterSpec {
    std::string_view name;
    std::string_view unit;                        // "" for plain numbers (levels, ratios, Q)
    double (*toUnit)(float x);                    // what SetParameter(x) stores in the field
    float (*toParam)(double value);               // what GetParameter returns for that field value
    bool whole = false;                           // the field is an integer
    std::span<const std::string_view> choices{};  // names of the whole values 0, 1, ...
    // Another unit the value may be written in, with its own conversions
    // (a coarse tuning in semitones, a vibrato rate in Hz); null if none.
    const ParameterSpec* also = nullptr;

    // The field values of x = 0 and x = 1, in order: what a source may write.
    double Lowest() const;
    double Highest() const;
};

// The parameter tables of the nine device types, in parameter index order.
class ParameterTable {
public:
    static std::span<const ParameterSpec> For(int32_t typeCode);
    // Index of the parameter with this name, or -1.
    static int32_t Find(int32_t typeCode, std::string_view name);
    // Index of the parameter that a second name stands for (op1Ratio is
    // op1Coarse written as a ratio), or -1; *unit is the unit the name
    // implies when a value is written without one.
    static int32_t FindAlias(int32_t typeCode, std::string_view name, std::string_view* unit);
    // The known name closest to a misspelt one, or "" when none is close.
    static std::string Suggest(int32_t typeCode, std::string_view name);
    // The normalised values of a freshly created device (its SaveState),
    // one per parameter; the engine-wide settings are left as they were.
    static const std::vector<float>& Defaults(int32_t typeCode);
};
