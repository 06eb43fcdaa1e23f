// Built with -mavx where the compiler targets x86 (CMakeLists.txt), and run
// only where the processor has AVX (InstrumentLanes::Widest). Everything it
// instantiates is its own (the lane type is): the scalar code it falls back
// to lane by lane is called out of line, so no copy of a function shared
// with the rest of the program is built with AVX instructions here
// (tests/instruments/avx_objects_own_code.sh checks it).
#include "dsp/lanes.h"
#include "instruments/fm_voice_lanes.h"
#include "instruments/instrument_lanes.h"
#include "instruments/subtractive_voice_lanes.h"

#if defined(__AVX__) && defined(SONGPLAYER_HAS_LANES)

namespace {

// This file's own lane type: Lanes<4> built for AVX, which no other file has.
struct AvxTarget;
using LanesAvx = Lanes<4, AvxTarget>;

}  // namespace

bool InstrumentLanes::AvxBuilt() { return true; }

void InstrumentLanes::RunAvx(SubtractiveVoice* const* voices, int32_t n, int32_t* seeds,
                             const SubtractiveLaneOutput& out) {
    SubtractiveVoiceLanes<LanesAvx>::Run(voices, n, seeds, out);
}

void InstrumentLanes::RunAvx(FmVoice* const* voices, int32_t n, float* c0, float* c1) {
    FmVoiceLanes<LanesAvx>::Run(voices, n, c0, c1);
}

#else

bool InstrumentLanes::AvxBuilt() { return false; }

void InstrumentLanes::RunAvx(SubtractiveVoice* const*, int32_t, int32_t*, const SubtractiveLaneOutput&) {}

void InstrumentLanes::RunAvx(FmVoice* const*, int32_t, float*, float*) {}

#endif
