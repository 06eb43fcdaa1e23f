/*
 * Fills FmSidebands from the settings by the header's formula. Carrier, modulator and index are
 * always set. Top stays 0 when the index is under kLeastIndex or either feedback index reaches 1.
 */
#include "tools/song_source/fm_sidebands.h"

#include <initializer_list>

#include "instruments/fm_voice.h"

namespace {

// An operator's feedback index, as the voice scales it.
double FeedbackIndex(float feedback) { return double(feedback) * feedback * 0.5 * FmVoice::kOperatorScale; }

}  // namespace

FmSidebands FmSidebands::Of(const Settings& settings) {
    FmSidebands sidebands;
    sidebands.carrier = settings.op2Ratio;
    sidebands.modulator = settings.op1Ratio;
    sidebands.index = double(settings.modDepth) * settings.modDepth * FmVoice::kOperatorScale;
    const double feedback1 = FeedbackIndex(settings.op1Feedback);
    const double feedback2 = FeedbackIndex(settings.op2Feedback);
    if (sidebands.index < kLeastIndex || feedback1 >= 1.0 || feedback2 >= 1.0) return sidebands;
    const double h1 = settings.op1Harmonics;
    const double h2 = settings.op2Harmonics;
    const double deviation = sidebands.index * settings.op1Ratio * (1.0 + 2.0 * h1) / (1.0 - feedback1);
    // This is the carrier's highest harmonic n: 5 from 0.5, 3 from 0.3, else 1.
    const double carrierOrder = h2 >= 0.5 ? 5.0 : h2 >= 0.3 ? 3.0 : 1.0;
    double modulatorOrder = 1.0;
    for (const double order : {3.0, 5.0}) {
        // The largest order whose share passes wins. For index 2 and h1 0.2, 3 passes (0.133) but
        // 5 fails (0.08), so k is 3.
        if (sidebands.index * h1 / order >= kLeastIndex) modulatorOrder = order;
    }
    sidebands.top =
        carrierOrder * (settings.op2Ratio + deviation) / (1.0 - feedback2) + modulatorOrder * settings.op1Ratio;
    return sidebands;
}
