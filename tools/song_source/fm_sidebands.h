#pragma once

// How high an fm synth's partials reach, in multiples of the note's
// frequency. Operator 1 phase-modulates operator 2 (the carrier, heard):
// the sound holds the carrier's frequency and sidebands either side of it,
// spaced by the modulating frequencies. Carson's rule takes the highest
// partial worth hearing to lie at the carrier's peak instantaneous
// frequency plus the highest modulating frequency:
//
//   top = n (c + index m (1 + 2 h1) / (1 - b1)) / (1 - b2) + k m
//
// c and m are the carrier's and modulator's ratios; index is the
// modulation index at the modulator envelope's peak (modDepth squared
// times the operator scale); h1 the modulator's odd harmonics, which add
// 3 m and 5 m to the modulating frequencies and 2 h1 to the deviation;
// b1 and b2 the operators' feedback indices, which raise their peak
// instantaneous frequencies by 1 / (1 - b); n the carrier's highest
// harmonic worth hearing (3 or 5 with op2Harmonics of at least 0.3 or
// 0.5, whose parts are a third and a fifth of it: a tenth of the
// fundamental or more) and k the modulator's (its 3 m or 5 m counts
// where its share of the index, index h1 / 3 or index h1 / 5, is 0.1 or
// more).
//
// Kept to what is sure to be heard: a modulation index under 0.1 (first
// sidebands 26 dB or more below the carrier) makes no sidebands worth
// hearing, and an operator with a feedback index of 1 or more (feedback
// from about 0.39) turns to noise, which has no pitch to fold: top is 0
// for either.
class FmSidebands {
public:
    struct Settings {
        double op1Ratio = 1.0;  // the modulator's
        double op2Ratio = 1.0;  // the carrier's
        float modDepth = 0.0f;
        float op1Harmonics = 0.0f;
        float op2Harmonics = 0.0f;
        float op1Feedback = 0.0f;
        float op2Feedback = 0.0f;
    };

    static FmSidebands Of(const Settings& settings);

    static constexpr double kLeastIndex = 0.1;

    double top = 0.0;        // times the note's frequency; 0 for none worth hearing
    double carrier = 0.0;    // the carrier's ratio
    double modulator = 0.0;  // the modulator's ratio
    double index = 0.0;      // the modulation index
};
