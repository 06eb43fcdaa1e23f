#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/parameter_description.h"
#include "devices/parameter_field.h"

// One line of a device's parameter table: the index its code names it by
// (the device's Param enum; none for a parameter no code asks for by
// index), its description and the field that keeps it. A device lists its
// parameters so, one line each, in index order; Device::SetParameter and
// GetParameter convert through the line's description into its field.
struct Parameter {
    static constexpr int32_t kUnnamed = -1;

    int32_t index = kUnnamed;
    ParameterDescription description{};
    ParameterField field{};

    constexpr Parameter() = default;
    // field: a field of the device (Owner) that the table belongs to.
    template <typename Owner, typename Value>
    constexpr Parameter(int32_t index, const ParameterDescription& description, Value Owner::*field)
        : index(index), description(description), field(static_cast<Value Device::*>(field)) {}
    template <typename Owner, typename Value>
    constexpr Parameter(const ParameterDescription& description, Value Owner::*field)
        : Parameter(kUnnamed, description, field) {}

    // The descriptions of a table, for what reads parameters without a
    // device (the song tools, the song check).
    template <size_t count>
    static constexpr std::array<ParameterDescription, count> Descriptions(const std::array<Parameter, count>& table) {
        std::array<ParameterDescription, count> descriptions{};
        for (size_t i = 0; i < count; ++i) descriptions[i] = table[i].description;
        return descriptions;
    }

    // Whether every named line's index is its place: the device's names for
    // its parameters count them in the table's order.
    template <size_t count>
    static constexpr bool InIndexOrder(const std::array<Parameter, count>& table) {
        for (size_t i = 0; i < count; ++i) {
            if (table[i].index != kUnnamed && table[i].index != int32_t(i)) return false;
        }
        return true;
    }
};
