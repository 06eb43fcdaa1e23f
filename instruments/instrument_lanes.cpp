/*
 * Renders a synth's sounding voices in order, in groups that share vector lanes. Widest finds the
 * lane count once. Width counts the leading voices that last through the samples and rounds that
 * count down to 4, 2 or 1. Process renders each group with Run, or a single voice with its own
 * Process, and chains the noise seeds across a group's lanes. Store renders one such group for
 * storing.
 */
#include "instruments/instrument_lanes.h"

#include <algorithm>
#include <array>

#include "dsp/globals.h"
#include "dsp/lanes.h"
#include "dsp/random.h"
#include "instruments/fm_voice.h"
#include "instruments/fm_voice_lanes.h"
#include "instruments/subtractive_voice.h"
#include "instruments/subtractive_voice_lanes.h"

namespace {

// Two lanes: SSE2 (the x86-64 baseline, and the 32-bit build's arithmetic),
// or WebAssembly's SIMD.
#if defined(SONGPLAYER_HAS_LANES) && (defined(__SSE2__) || defined(__wasm_simd128__))
#define SONGPLAYER_TWO_LANES 1
using TwoLanes = Lanes<2>;
#endif

// Whether a voice sounds through the next n samples.
bool SoundsThrough(const SubtractiveVoice& voice, int32_t n) { return voice.EndsOn(n) == 0; }
// 1000 / globalSampleRate is milliseconds per sample. The voice counts as sounding through only if
// its op2 envelope does not finish within n.
bool SoundsThrough(const FmVoice& voice, int32_t n) {
    return voice.op2Env.FinishesOn(n, 1000.0 / globalSampleRate) == 0;
}

}  // namespace

int32_t InstrumentLanes::Widest() {
#if defined(SONGPLAYER_TWO_LANES)
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Four lanes need both the processor's AVX and a build of instrument_lanes_avx.cpp with AVX;
    // the static makes the check once.
    static const bool avx = __builtin_cpu_supports("avx") && AvxBuilt();
    if (avx) return 4;
#endif
    return 2;
#else
    return 1;
#endif
}

int32_t InstrumentLanes::Width(int32_t soundThrough) {
    // For example, three voices that sound through give 2; the third is handled in the next group.
    if (soundThrough >= 4) return 4;
    return soundThrough >= 2 ? 2 : 1;
}

template <typename Voice>
int32_t InstrumentLanes::Width(Voice* const* voices, int32_t count, int32_t n) {
    // With voiceLanes 4, Widest() 2 and three voices left, a group holds at most 2.
    const int32_t widest = std::min({voiceLanes, Widest(), count});
    int32_t run = 0;
    while (run < widest && SoundsThrough(*voices[run], n)) ++run;
    return Width(run);
}

void InstrumentLanes::Run(int32_t width, SubtractiveVoice* const* voices, int32_t n, int32_t* seeds,
                          const SubtractiveLaneOutput& out) {
#if defined(SONGPLAYER_TWO_LANES)
    // Width 1 never reaches Run, and width 4 only comes from Widest() when AVX is built and
    // present.
    if (width == 2) SubtractiveVoiceLanes<TwoLanes>::Run(voices, n, seeds, out);
#endif
    if (width == 4) RunAvx(voices, n, seeds, out);
}

void InstrumentLanes::Run(int32_t width, FmVoice* const* voices, int32_t n, float* c0, float* c1) {
#if defined(SONGPLAYER_TWO_LANES)
    if (width == 2) FmVoiceLanes<TwoLanes>::Run(voices, n, c0, c1);
#endif
    if (width == 4) RunAvx(voices, n, c0, c1);
}

void InstrumentLanes::Process(SubtractiveVoice* const* voices, int32_t count, float* c0, float* c1, int32_t n,
                              int32_t& seed) {
    float* pair[2] = {c0, c1};
    SubtractiveLaneOutput out;
    out.out0 = c0;
    out.out1 = c1;
    for (int32_t k = 0; k < count;) {
        const int32_t width = Width(voices + k, count - k, n);
        if (width == 1) {
            voices[k++]->Process(0.0, pair, n);
            continue;
        }
        // Each lane draws its noise after the lanes before it have drawn theirs.
        std::array<int32_t, kMaxWidth> seeds{};
        // Only the group's first voice is asked whether it draws noise. Without draws, the seeds
        // stay zero and the shared seed is left alone.
        const bool draws = voices[k]->NoiseDraws(n) > 0;
        if (draws) {
            seeds[0] = seed;
            // Lane l starts where SkipRandom leaves lane l - 1's state after n samples, as if the
            // voices had drawn one after another.
            for (int32_t l = 1; l < width; ++l) seeds[size_t(l)] = SkipRandom(seeds[size_t(l - 1)], n);
        }
        Run(width, voices + k, n, seeds.data(), out);
        // seeds is passed to Run writable; the shared seed is taken from the last lane after it
        // runs.
        if (draws) seed = seeds[size_t(width - 1)];
        k += width;
    }
}

void InstrumentLanes::Process(FmVoice* const* voices, int32_t count, float* c0, float* c1, int32_t n) {
    float* pair[2] = {c0, c1};
    for (int32_t k = 0; k < count;) {
        const int32_t width = Width(voices + k, count - k, n);
        if (width == 1) {
            voices[k++]->Process(0.0, pair, n);
            continue;
        }
        Run(width, voices + k, n, c0, c1);
        k += width;
    }
}

int32_t InstrumentLanes::Store(SubtractiveVoice* const* voices, int32_t count, double* const* left,
                               double* const* right, int32_t samples, int32_t* seeds, int32_t* stored,
                               SineMemo& sines) {
    // With no samples, the first voice stores alone.
    const int32_t width = samples > 0 ? Width(voices, count, samples) : 1;
    if (width == 1) {
        stored[0] = voices[0]->Store(left[0], right[0], samples, seeds[0], sines);
        return 1;
    }
    SubtractiveLaneOutput out;
    for (int32_t l = 0; l < width; ++l) {
        out.left[size_t(l)] = left[l];
        out.right[size_t(l)] = right[l];
        // Every lane sounds through all the samples, so each stores them all.
        stored[l] = samples;
    }
    Run(width, voices, samples, seeds, out);
    return width;
}
