#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "devices/parameter_kinds.h"

// Sample-and-hold with a quantiser on channels 0 and 1: every so often the
// input is rounded to a grid and held until the next such moment, then mixed
// with the untouched input. The hold pattern runs on across blocks.
class Bitcrusher final : public Device {
public:
    enum Param : int32_t { BitReduction, RateReduction, Mix };

    Bitcrusher();

    void Process(double position, float** inputs, float** outputs, int32_t count) override;

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using parameter_kinds::Level;
        return std::to_array<Parameter>({
            {BitReduction, Level("bitReduction", 0.0, "coarser steps: 2^−16 of full scale at 0, one half at 1"),
             &Bitcrusher::bitReduction},
            {RateReduction, Level("rateReduction", 0.0, "0 keeps every sample; towards 1 holds each for longer"),
             &Bitcrusher::rateReduction},
            {Mix, Level("mix", 1.0, "0 dry .. 1 crushed"), &Bitcrusher::mix},
        });
    }

private:
    float bitReduction;                // 0..1: grid 2^-16 .. 2^-1
    float rateReduction;               // 0..1: 0 takes a new sample every sample, 1 never
    float mix;                         // 0 dry .. 1 held
    std::array<float, 2> holdPhase{};  // per channel; a new sample is taken when it reaches 1
    std::array<float, 2> heldSample{};
};

inline constexpr auto kBitcrusherParameters = Bitcrusher::Table();
static_assert(Parameter::InIndexOrder(kBitcrusherParameters), "each Param names its own line");
