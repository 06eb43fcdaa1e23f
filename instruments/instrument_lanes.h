#pragma once

#include <cstdint>

class FmVoice;
class SineMemo;
class SubtractiveVoice;
struct SubtractiveLaneOutput;

// Renders neighbouring voices of one instrument side by side in vector
// lanes (SubtractiveVoiceLanes, FmVoiceLanes): two with SSE2, four where the
// processor has AVX (chosen when the program runs), at most voiceLanes
// (dsp/globals.h). A voice that ends within the samples, and one left over,
// renders alone. The voices' samples are added in voice order and their
// noise drawn as one after another would, so the result is each voice's
// own Process, bit for bit.
class InstrumentLanes {
public:
    static constexpr int32_t kMaxWidth = 4;

    // The widest lanes this processor and this build run: 4, 2 or 1.
    static int32_t Widest();

    // As each of voices[0..count) (sounding, in voice order) calling its
    // Process for n samples in turn, with seed the shared noise state and
    // sines their synth's.
    static void Process(SubtractiveVoice* const* voices, int32_t count, float* c0, float* c1, int32_t n, int32_t& seed);
    static void Process(FmVoice* const* voices, int32_t count, float* c0, float* c1, int32_t n);

    // StoringVoice::StoreSideBySide for voices[0..count), count at most
    // kMaxWidth: takes the first voice, and those after it that fit in lanes.
    static int32_t Store(SubtractiveVoice* const* voices, int32_t count, double* const* left, double* const* right,
                         int32_t samples, int32_t* seeds, int32_t* stored, SineMemo& sines);

private:
    // How many of the count voices from the first to render side by side,
    // given how many of them from the first on sound through the samples.
    static int32_t Width(int32_t soundThrough);
    template <typename Voice>
    static int32_t Width(Voice* const* voices, int32_t count, int32_t n);
    static void Run(int32_t width, SubtractiveVoice* const* voices, int32_t n, int32_t* seeds,
                    const SubtractiveLaneOutput& out);
    static void Run(int32_t width, FmVoice* const* voices, int32_t n, float* c0, float* c1);
    // Built with AVX (instrument_lanes_avx.cpp), run only where the processor has it.
    static bool AvxBuilt();
    static void RunAvx(SubtractiveVoice* const* voices, int32_t n, int32_t* seeds, const SubtractiveLaneOutput& out);
    static void RunAvx(FmVoice* const* voices, int32_t n, float* c0, float* c1);
};
