#pragma once

#include "dsp/globals.h"
#include "instruments/subtractive_synth.h"

// What a SubtractiveVoice's render takes from its synth's settings, worked
// out once per call: they hold still during one, and as locals they stay in
// registers instead of being reloaded after every store to the output. The
// same for one voice and for voices rendered side by side in lanes.
struct SubtractiveVoiceSettings {
    static constexpr double kMaxCutoff = 19980.0;  // Hz; also the filter envelope's full swing

    explicit SubtractiveVoiceSettings(const SubtractiveSynth& synth)
        : vibratoStep(synth.vibratoFreq / globalSampleRate),
          envelopeStep(1000.0 / globalSampleRate),
          gain(Gain(synth.volume)),
          offset1(synth.CoarseSemitones(synth.osc1Coarse) + synth.osc1Fine),
          offset2(synth.CoarseSemitones(synth.osc2Coarse) + synth.osc2Fine),
          offset3(synth.CoarseSemitones(synth.osc3Coarse) + synth.osc3Fine),
          level1(float(double(synth.osc1Level) * synth.osc1Level)),
          level2(float(double(synth.osc2Level) * synth.osc2Level)),
          level3(float(double(synth.osc3Level) * synth.osc3Level)),
          levelNoise(float(double(synth.noiseLevel) * synth.noiseLevel)),
          cutoff(synth.cutoff),
          filterDirection(2.0 * synth.filterEnvAmount - 1.0),
          pitchEnvAmount(synth.pitchEnvAmount),
          vibratoAmount(synth.vibratoAmount),
          transpose(synth.Transposition()),
          shape1(synth.osc1Shape),
          width1(synth.osc1Width),
          shape2(synth.osc2Shape),
          width2(synth.osc2Width),
          shape3(synth.osc3Shape),
          width3(synth.osc3Width) {}

    static float Gain(float volume) {
        const double level = double(volume) * 0.4f;
        return float(level * level * -16.0f);
    }

    double vibratoStep;   // radians per sample
    double envelopeStep;  // ms per sample
    float gain;           // inverts the polarity
    double offset1;       // semitones
    double offset2;
    double offset3;
    float level1;
    float level2;
    float level3;
    float levelNoise;
    double cutoff;
    double filterDirection;
    double pitchEnvAmount;
    float vibratoAmount;
    double transpose;
    float shape1, width1;
    float shape2, width2;
    float shape3, width3;
};
