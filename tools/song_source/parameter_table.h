#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/parameter_description.h"

// The song language's view of the nine device types' parameter
// descriptions, in parameter index order.
class ParameterTable {
public:
    static std::span<const ParameterDescription> For(int32_t typeCode);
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
