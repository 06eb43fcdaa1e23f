#pragma once

#include <cstdint>
#include <span>

#include "devices/parameter_description.h"
#include "devices/state_block.h"

// A device's parameters read from its saved state (a StateBlock) without a
// device: what a tool needs to judge a device by its settings.
class SavedParameters {
public:
    // descriptions: the device type's, in index order.
    SavedParameters(std::span<const uint8_t> block, std::span<const ParameterDescription> descriptions)
        : block(block), descriptions(descriptions) {}

    // Parameter index in its unit, as the block holds it, or its default when
    // the block is too short for it; 0 for an index outside the table.
    double operator[](int32_t index) const {
        if (index < 0 || size_t(index) >= descriptions.size()) return 0.0;
        const ParameterDescription& description = descriptions[size_t(index)];
        if (!StateBlock::Holds(int32_t(block.size()), index)) return description.Default();
        return description.toUnit(StateBlock::Value(block.data(), index));
    }

private:
    std::span<const uint8_t> block;
    std::span<const ParameterDescription> descriptions;
};
