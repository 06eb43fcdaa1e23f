#pragma once

#include <cstdint>

#include "devices/device.h"

// Memoryless waveshaper on channels 0 and 1: divide by the threshold, apply
// the drive gain, bend by one of three shapes, clip to ±1, scale back and mix
// with the (threshold-scaled) dry signal. A zero threshold silences the block.
class Distortion final : public Device {
public:
    enum Param : int32_t { Drive, Threshold, Fold, Mix, Shape };
    enum ShapeKind : int32_t { FoldBack = 0, Boosted = 1, Cubic = 2 };

    Distortion() : Device(5) {}

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void SetParameter(int32_t index, float value) override;
    float GetParameter(int32_t index) override;

private:
    int32_t shape = FoldBack;  // 0 fold-back clip, 1 boosted clip, 2 cubic clip; others: plain clip
    float drive = 0.2f;        // 0..1; 0.2 is a gain of exactly 1, 1.0 a gain of 81
    float threshold = 0.8f;    // clipping level, linear amplitude
    float fold = 0.0f;         // share of the overshoot mirrored back (fold-back shape); 0 is a hard clip
    float mix = 1.0f;          // 0 dry (input / threshold) .. 1 shaped only
};
