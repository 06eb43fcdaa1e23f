#pragma once

#include <cstdint>
#include <variant>

class Device;

// Where a device keeps one of its parameters: a field of one of the kinds
// ParameterDescription stores into. A device lists its fields in parameter
// order beside its descriptions, and Device::SetParameter and GetParameter
// reach the field of each index through this list.
using ParameterField = std::variant<float Device::*, double Device::*, int32_t Device::*, bool Device::*>;

// A field of a derived device as Device reaches it (only ever on that device).
template <typename Owner, typename Value>
constexpr ParameterField FieldOf(Value Owner::*field) {
    return static_cast<Value Device::*>(field);
}
