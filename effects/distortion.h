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

    Distortion();

    void Process(double position, float** inputs, float** outputs, int32_t count) override;

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using parameter_kinds::Level;
        return std::to_array<Parameter>({
            {Drive, Level("drive", 0.2, "gain before shaping: 0.8 at 0, 1 at 0.2, 81 at 1"), &Distortion::drive},
            {Threshold, Level("threshold", 0.8, "clipping level"), &Distortion::threshold},
            {Fold, Level("fold", 0.0, "fold-back amount for `shape = fold` (0 is a hard clip)"), &Distortion::fold},
            {Mix, Level("mix", 1.0, "0 dry .. 1 shaped"), &Distortion::mix},
            {Shape,
             parameter_kinds::StepsIn<2>("", "shape", 0.0, "fold-back clip, boosted clip, cubic clip",
                                         distortion_parameters::kShapes),
             &Distortion::shape},
        });
    }

private:
    int32_t shape;    // 0 fold-back clip, 1 boosted clip, 2 cubic clip; others: plain clip
    float drive;      // 0..1; 0.2 is a gain of exactly 1, 1.0 a gain of 81
    float threshold;  // clipping level, linear amplitude
    float fold;       // share of the overshoot mirrored back (fold-back shape); 0 is a hard clip
    float mix;        // 0 dry (input / threshold) .. 1 shaped only
};

inline constexpr auto kDistortionParameters = Distortion::Table();
static_assert(Parameter::InIndexOrder(kDistortionParameters), "each Param names its own line");
