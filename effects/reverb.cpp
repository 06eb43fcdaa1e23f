/*
 * Runs the reverb one block at a time. Each block sets the line lengths from the room size and the
 * filter corners from their fields, then works on local copies of the filters and line positions
 * and writes them back at the end. Reserve sizes the lines from LongestLines, the same lengths the
 * memory estimate counts.
 */
#include "effects/reverb.h"

#include <algorithm>

#include "dsp/globals.h"

Reverb::Reverb() : Device(kReverbParameters) {
    LoadDefaults(kReverbParameters);
    // The filter types are fixed once here; Process only sets the frequencies.
    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c].type = SvFilterType::High;
        lowPassFilter[c].type = SvFilterType::Low;
    }
}

std::array<int32_t, Reverb::kLineCount> Reverb::LongestLines(const ParameterValues& values, double sampleRate) const {
    const int32_t factor = SizeFactor(LargestStep(values, RoomSize, 2, roomSize));
    std::array<int32_t, kLineCount> longest;
    for (int32_t k = 0; k < kLineCount; ++k) {
        longest[size_t(k)] = DelayLine::LengthFor(float(factor * ReverbBaseLengths[size_t(k)]), sampleRate);
    }
    return longest;
}

void Reverb::Reserve(const ParameterValues& automated) {
    const std::array<int32_t, kLineCount> longest = LongestLines(automated, globalSampleRate);
    for (int32_t k = 0; k < kLineCount; ++k) lines[size_t(k)].Reserve(longest[size_t(k)]);
}

void Reverb::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    const int32_t factor = SizeFactor(roomSize);
    std::array<float*, kLineCount> buffer;
    std::array<int32_t, kLineCount> length;
    std::array<int32_t, kLineCount> position;
    for (int32_t k = 0; k < kLineCount; ++k) {
        // Buffer pointers and lengths are read after SetLength, so the loop runs on this block's
        // lengths.
        lines[k].SetLength(float(factor * ReverbBaseLengths[k]));
        buffer[k] = lines[k].buffer.data();
        length[k] = lines[k].length;
        position[k] = lines[k].position;
    }
    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c].frequency = highPassFreq;
        lowPassFilter[c].frequency = lowPassFreq;
    }

    std::array<SvFilter, 2> highPass = highPassFilter;
    std::array<SvFilter, 2> lowPass = lowPassFilter;
    const double fb = feedback;
    const double wet = mix;
    const double dry = 1.0 - double(mix);
    for (int32_t i = 0; i < count; ++i) {
        double raw[2];
        double filtered[2];
        for (int32_t c = 0; c < 2; ++c) {
            // Each channel's input is saved in raw before its output slot is cleared, so a channel
            // whose input and output are one buffer still works.
            const float x = inputs[c][i];
            raw[c] = x;
            filtered[c] = highPass[c].Process(float(lowPass[c].Process(x)));
            outputs[c][i] = 0.0f;
        }
        // Lines 0..3 take the right input and sound on the left; 4..7 the
        // reverse. Lines 7..4 are read before their write (length samples
        // back), lines 3..0 after it (length - 1 samples back).
        for (int32_t k = 0; k < kLineCount; ++k) {
            const int32_t partner = kLineCount - 1 - k;
            const double tap = buffer[partner][position[partner]];
            const int32_t side = k < 4 ? 1 : 0;
            buffer[k][position[k]] = float(fb * tap + filtered[side] + 1e-20f);
            if (++position[k] == length[k]) position[k] = 0;
            // Each side collects dry * raw once per line, four times in all, plus four taps. The
            // 0.25 below turns that into dry * raw plus wet times the mean of the four taps.
            outputs[side][i] = float(outputs[side][i] + (dry * raw[side] + wet * tap + 1e-20f));
        }
        outputs[0][i] = float(outputs[0][i] * 0.25);
        outputs[1][i] = float(outputs[1][i] * 0.25);
    }

    // The positions and filter states go back to the members so the next block carries on from
    // here.
    for (int32_t k = 0; k < kLineCount; ++k) lines[k].position = position[k];
    highPassFilter = highPass;
    lowPassFilter = lowPass;
}
