#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "effects/bitcrusher_parameters.h"

// Sample-and-hold with a quantiser on channels 0 and 1: every so often the
// input is rounded to a grid and held until the next such moment, then mixed
// with the untouched input. The hold pattern runs on across blocks.
class Bitcrusher final : public Device {
public:
    enum Param : int32_t { BitReduction, RateReduction, Mix };

    Bitcrusher() : Device(kBitcrusherParameters, kFields) {}

    void Process(double position, float** inputs, float** outputs, int32_t count) override;

private:
    static const std::array<ParameterField, 3> kFields;                         // in Param order
    float bitReduction = kBitcrusherParameters[BitReduction].Initial<float>();  // 0..1: grid 2^-16 .. 2^-1
    float rateReduction =
        kBitcrusherParameters[RateReduction].Initial<float>();  // 0..1: 0 takes a new sample every sample, 1 never
    float mix = kBitcrusherParameters[Mix].Initial<float>();    // 0 dry .. 1 held
    std::array<float, 2> holdPhase{};                           // per channel; a new sample is taken when it reaches 1
    std::array<float, 2> heldSample{};
};
