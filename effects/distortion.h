#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "effects/distortion_parameters.h"

// Memoryless waveshaper on channels 0 and 1: divide by the threshold, apply
// the drive gain, bend by one of three shapes, clip to ±1, scale back and mix
// with the (threshold-scaled) dry signal. A zero threshold silences the block.
class Distortion final : public Device {
public:
    enum Param : int32_t { Drive, Threshold, Fold, Mix, Shape };
    enum ShapeKind : int32_t { FoldBack = 0, Boosted = 1, Cubic = 2 };

    Distortion() : Device(kDistortionParameters, kFields) {}

    void Process(double position, float** inputs, float** outputs, int32_t count) override;

private:
    static const std::array<ParameterField, 5> kFields;  // in Param order
    int32_t shape = kDistortionParameters[Shape]
                        .Initial<int32_t>();  // 0 fold-back clip, 1 boosted clip, 2 cubic clip; others: plain clip
    float drive = kDistortionParameters[Drive].Initial<float>();  // 0..1; 0.2 is a gain of exactly 1, 1.0 a gain of 81
    float threshold = kDistortionParameters[Threshold].Initial<float>();  // clipping level, linear amplitude
    float fold = kDistortionParameters[Fold]
                     .Initial<float>();  // share of the overshoot mirrored back (fold-back shape); 0 is a hard clip
    float mix = kDistortionParameters[Mix].Initial<float>();  // 0 dry (input / threshold) .. 1 shaped only
};
