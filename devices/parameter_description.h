#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "dsp/rounding.h"

// One parameter of a device type, described once beside the device: its
// name and unit as song sources write them, its range, its default, and the
// pair of conversions between the normalised value that crosses the Device
// interface and the value the device keeps. The device's SetParameter and
// GetParameter convert with Store and Read, so the song tools, which read the
// same description, convert exactly as the device does.
struct ParameterDescription {
    std::string_view name;           // the device's field name
    std::string_view unit;           // "" for plain numbers (levels, ratios, Q)
    double (*toUnit)(float x);       // the value in unit that SetParameter(x) stores
    float (*toParam)(double value);  // what GetParameter returns for that value
    double initial;                  // the field of a fresh device (normalised where keptNormalised)
    std::string_view meaning;        // one line for the parameter tables of the documentation
    // The device keeps x as it comes (levels, tunings its voices scale
    // themselves) and toUnit only says what it means.
    bool keptNormalised = false;
    bool whole = false;                           // the value is an integer
    std::span<const std::string_view> choices{};  // names of the whole values 0, 1, ...
    // Another unit the value may be written in, with its own conversions
    // (a coarse tuning in semitones, a vibrato rate in Hz); null if none.
    const ParameterDescription* also = nullptr;
    // A second name that stands for this parameter written in also's unit
    // (op1Ratio for op1Coarse as a ratio); "" if none.
    std::string_view alsoName{};

    // The values of x = 0 and x = 1, in order: the range a source may write.
    double Lowest() const { return std::min(toUnit(0.0f), toUnit(1.0f)); }
    double Highest() const { return std::max(toUnit(0.0f), toUnit(1.0f)); }
    // The default in unit.
    double Default() const { return keptNormalised ? toUnit(float(initial)) : initial; }

    // What a control in unit set to value gives the device, as a plugin's
    // control port and a preset's value are applied: within the range, the
    // nearest whole number where the parameter takes only those. The device
    // then gets toParam of it. NaN comes back as it is (the plugin keeps
    // what the device had).
    float ControlValue(float value) const {
        if (value != value) return value;
        value = std::clamp(value, float(Lowest()), float(Highest()));
        return whole ? float(NearestWhole(value)) : value;
    }

    // A field's value in a fresh device.
    template <typename Field>
    Field Initial() const {
        return Field(initial);
    }

    // SetParameter's conversion into fields of each kind. Values the device
    // keeps as they come are not widened, so every bit pattern survives.
    void Store(float& field, float x) const { field = keptNormalised ? x : float(toUnit(x)); }
    void Store(double& field, float x) const { field = toUnit(x); }
    void Store(int32_t& field, float x) const { field = int32_t(toUnit(x)); }
    void Store(bool& field, float x) const { field = toUnit(x) != 0.0; }

    // GetParameter's conversion back.
    float Read(float field) const { return keptNormalised ? field : toParam(field); }
    float Read(double field) const { return toParam(field); }
    float Read(int32_t field) const { return toParam(field); }
    float Read(bool field) const { return toParam(field ? 1.0 : 0.0); }
};
