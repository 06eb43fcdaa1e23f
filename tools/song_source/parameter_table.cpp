#include "tools/song_source/parameter_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "devices/device_type.h"
#include "dsp/curves.h"
#include "dsp/globals.h"
#include "dsp/rounding.h"
#include "effects/equalizer.h"
#include "engine/create_device.h"

namespace {

// Conversions shared by several devices. Each toUnit is what the device's
// SetParameter stores; each toParam is what its GetParameter returns for that
// field, so the pair is the device's own and nothing is approximated here.
double Plain(float x) { return x; }
float FromPlain(double v) { return float(v); }

// Fields stored as 1 - x (oscillator widths, filter damping).
double Flipped(float x) { return float(1.0 - x); }
float FromFlipped(double v) { return float(1.0 - double(float(v))); }

double EnvTime(float x) { return ParamToEnvTime(x); }
float FromEnvTime(double ms) { return EnvTimeToParam(float(ms)); }

double Frequency(float x) { return ParamToFrequency(x); }
float FromFrequency(double hz) { return FrequencyToParam(float(hz)); }

double VoiceCount(float x) { return ParamToVoiceCount(x); }
float FromVoiceCount(double count) { return VoiceCountToParam(RoundToInt(count)); }

double VibratoFreq(float x) { return ParamToVibratoFreq(x); }
float FromVibratoFreq(double radiansPerSecond) { return VibratoFreqToParam(radiansPerSecond); }

// The instruments' pitch offset is kept in units of 24 semitones; sources
// write semitones.
double PitchOffset(float x) { return double(x) * 24.0; }
float FromPitchOffset(double semitones) { return float(semitones / 24.0); }

double Bipolar36(float x) { return ParamToBipolar(x, 36.0f); }
float FromBipolar36(double v) { return BipolarToParam(float(v), 0.027777778f); }
double Bipolar24(float x) { return ParamToBipolar(x, 24.0f); }
float FromBipolar24(double v) { return BipolarToParam(float(v), 0.041666668f); }
double Bipolar12(float x) { return ParamToBipolar(x, 12.0f); }
float FromBipolar12(double v) { return BipolarToParam(float(v), 0.083333336f); }

double Step2(float x) { return ParamToStep(x, 2); }
float FromStep2(double n) { return StepToParam(RoundToInt(n), 0.5f); }
double Step3(float x) { return ParamToStep(x, 3); }
float FromStep3(double n) { return StepToParam(RoundToInt(n), 0.33333334f); }
double Step16(float x) { return ParamToStep(x, 16); }
float FromStep16(double n) { return StepToParam(RoundToInt(n), 0.0625f); }
double Step200(float x) { return ParamToStep(x, 200); }
float FromStep200(double n) { return StepToParam(RoundToInt(n), 0.005f); }

double Q(float x) { return Equalizer::ParamToQ(x); }
float FromQ(double q) { return Equalizer::QToParam(float(q)); }

// Compressor curves of its own.
double SideChain(float x) { return x >= 0.5f ? 1.0 : 0.0; }
float FromSideChain(double on) { return on != 0.0 ? 1.0f : 0.0f; }
double Threshold(float x) { return float((double(x) * 0.5f * 2.0f - 1.0f) * 36.0f); }
float FromThreshold(double db) { return float((double(float(db)) * 0.027777778f + 1.0f) * 0.5f * 2.0f); }
double Ratio(float x) { return float(double(x) * x * 18.0f + 2.0f); }
float FromRatio(double ratio) { return float(std::sqrt((double(float(ratio)) - 2.0f) * 0.055555556f)); }
double AttackTime(float x) { return float((double(x) * x * 5000.0f + 1.0f) * 0.2f); }
float FromAttackTime(double ms) { return float(std::sqrt((double(float(ms)) * 5.0f - 1.0f) * 0.0002f)); }

// Reverb feedback, 0.5..1.
double HalfToOne(float x) { return float((double(x) + 1.0) * 0.5); }
float FromHalfToOne(double v) { return float((double(float(v)) - 0.5) * 2.0); }

// The FM operators' coarse tuning as the whole ratio the voice uses:
// floor(x × 32.99) + 1. The middle of each step stands for its ratio.
double CoarseRatio(float x) { return std::floor(double(x) * 32.99) + 1.0; }
float FromCoarseRatio(double ratio) { return float((ratio - 0.5) / 32.99); }
// The oscillators' coarse tuning in the semitones the voice uses:
// floor(x × 24.99f), the middle of each step for its semitone.
double CoarseSemitones(float x) { return std::floor(double(x) * 24.99f); }
float FromCoarseSemitones(double semitones) { return float((semitones + 0.5) / 24.99); }
// The vibrato rate in Hz rather than radians per second.
constexpr double kTwoPi = 6.283185307179586;
double VibratoHz(float x) { return ParamToVibratoFreq(x) / kTwoPi; }
float FromVibratoHz(double hz) { return VibratoFreqToParam(hz * kTwoPi); }

constexpr ParameterSpec kRatioUnit{"", "ratio", CoarseRatio, FromCoarseRatio, true};
constexpr ParameterSpec kSemitoneUnit{"", "st", CoarseSemitones, FromCoarseSemitones, true};
constexpr ParameterSpec kHzUnit{"", "Hz", VibratoHz, FromVibratoHz};

constexpr std::string_view kFilterTypes[] = {"low", "high", "band", "notch"};
constexpr std::string_view kShapes[] = {"fold", "boost", "cubic"};
constexpr std::string_view kOnOff[] = {"off", "on"};
constexpr std::string_view kRoomSizes[] = {"small", "medium", "large"};

constexpr ParameterSpec Level(std::string_view name) { return {name, "", Plain, FromPlain}; }
constexpr ParameterSpec Ms(std::string_view name) { return {name, "ms", EnvTime, FromEnvTime}; }
constexpr ParameterSpec Hz(std::string_view name) { return {name, "Hz", Frequency, FromFrequency}; }

constexpr ParameterSpec kVoiceCount{"voiceCount", "voices", VoiceCount, FromVoiceCount, true};
constexpr ParameterSpec kVoiceDetune{"voiceDetune", "st", Plain, FromPlain};
constexpr ParameterSpec kVibratoFreq{"vibratoFreq", "rad/s", VibratoFreq, FromVibratoFreq, false, {}, &kHzUnit};
constexpr ParameterSpec FmCoarse(std::string_view name) { return {name, "", Plain, FromPlain, false, {}, &kRatioUnit}; }
constexpr ParameterSpec OscCoarse(std::string_view name) {
    return {name, "", Plain, FromPlain, false, {}, &kSemitoneUnit};
}
constexpr ParameterSpec kVibratoAmount{"vibratoAmount", "st", Plain, FromPlain};
constexpr ParameterSpec kPitchOffset{"pitchOffset", "st", PitchOffset, FromPitchOffset};

constexpr ParameterSpec kFmSynth[] = {
    Level("op1Harmonics"), FmCoarse("op1Coarse"), Level("op1Fine"),     Level("op1Feedback"), Level("modDepth"),
    Ms("op1Attack"),       Ms("op1Decay"),     Level("op1Sustain"),  Ms("op1Release"),     Level("op2Harmonics"),
    FmCoarse("op2Coarse"),    Level("op2Fine"),   Level("op2Feedback"), Ms("op2Attack"),      Ms("op2Decay"),
    Level("op2Sustain"),   Ms("op2Release"),   Level("volume"),      kVoiceCount,          kVoiceDetune,
    Level("voiceSpread"),  kVibratoFreq,       kVibratoAmount,       kPitchOffset,
};

constexpr ParameterSpec kSubtractiveSynth[] = {
    Level("osc1Shape"),
    {"osc1Width", "", Flipped, FromFlipped},
    Level("osc1Level"),
    OscCoarse("osc1Coarse"),
    {"osc1Fine", "st", Plain, FromPlain},
    Level("osc2Shape"),
    {"osc2Width", "", Flipped, FromFlipped},
    Level("osc2Level"),
    OscCoarse("osc2Coarse"),
    {"osc2Fine", "st", Plain, FromPlain},
    Level("osc3Shape"),
    {"osc3Width", "", Flipped, FromFlipped},
    Level("osc3Level"),
    OscCoarse("osc3Coarse"),
    {"osc3Fine", "st", Plain, FromPlain},
    Level("noiseLevel"),
    {"filterType", "", Step3, FromStep3, true, kFilterTypes},
    Hz("cutoff"),
    {"filterDamping", "", Flipped, FromFlipped},
    Level("filterEnvAmount"),
    Ms("ampAttack"),
    Ms("ampDecay"),
    Level("ampSustain"),
    Ms("ampRelease"),
    Ms("filterAttack"),
    Ms("filterDecay"),
    Level("filterSustain"),
    Ms("filterRelease"),
    Level("volume"),
    kVoiceCount,
    kVoiceDetune,
    Level("voiceSpread"),
    kVibratoFreq,
    kVibratoAmount,
    kPitchOffset,
    Ms("pitchAttack"),
    Ms("pitchDecay"),
    Level("pitchSustain"),
    Ms("pitchRelease"),
    {"pitchEnvAmount", "st", Bipolar36, FromBipolar36},
};

constexpr ParameterSpec kDistortion[] = {
    Level("drive"), Level("threshold"), Level("fold"), Level("mix"), {"shape", "", Step2, FromStep2, true, kShapes},
};

constexpr ParameterSpec kEqualizer[] = {
    Hz("highPassFreq"),
    {"highPassQ", "", Q, FromQ},
    Hz("band1Freq"),
    {"band1Gain", "dB", Bipolar24, FromBipolar24},
    {"band1Q", "", Q, FromQ},
    Hz("band2Freq"),
    {"band2Gain", "dB", Bipolar24, FromBipolar24},
    {"band2Q", "", Q, FromQ},
    Hz("band3Freq"),
    {"band3Gain", "dB", Bipolar24, FromBipolar24},
    {"band3Q", "", Q, FromQ},
    Hz("lowPassFreq"),
    {"lowPassQ", "", Q, FromQ},
};

constexpr ParameterSpec kBitcrusher[] = {Level("bitReduction"), Level("rateReduction"), Level("mix")};

constexpr ParameterSpec kStereoDelay[] = {
    {"leftSteps", "steps", Step16, FromStep16, true},
    {"leftOffset", "ms", Step200, FromStep200, true},
    {"rightSteps", "steps", Step16, FromStep16, true},
    {"rightOffset", "ms", Step200, FromStep200, true},
    Hz("highPassFreq"),
    Hz("lowPassFreq"),
    Level("feedback"),
    Level("crossFeed"),
    Level("mix"),
};

constexpr ParameterSpec kCompressor[] = {
    {"sideChain", "", SideChain, FromSideChain, true, kOnOff},
    {"inputGain", "dB", Bipolar12, FromBipolar12},
    {"threshold", "dB", Threshold, FromThreshold},
    {"ratio", "", Ratio, FromRatio},
    {"attackTime", "ms", AttackTime, FromAttackTime},
    {"releaseTime", "ms", EnvTime, FromEnvTime},
    {"outputGain", "dB", Bipolar12, FromBipolar12},
};

constexpr ParameterSpec kReverb[] = {
    {"roomSize", "", Step2, FromStep2, true, kRoomSizes},
    {"feedback", "", HalfToOne, FromHalfToOne},
    Hz("highPassFreq"),
    Hz("lowPassFreq"),
    Level("mix"),
};

constexpr std::array<std::span<const ParameterSpec>, kDeviceTypeCount> kTables{{
    kFmSynth,
    kSubtractiveSynth,
    {},
    kDistortion,
    kEqualizer,
    kBitcrusher,
    kStereoDelay,
    kCompressor,
    kReverb,
}};

static_assert(int32_t(std::size(kFmSynth)) == kDeviceTypes[0].parameterCount);
static_assert(int32_t(std::size(kSubtractiveSynth)) == kDeviceTypes[1].parameterCount);
static_assert(int32_t(std::size(kDistortion)) == kDeviceTypes[3].parameterCount);
static_assert(int32_t(std::size(kEqualizer)) == kDeviceTypes[4].parameterCount);
static_assert(int32_t(std::size(kBitcrusher)) == kDeviceTypes[5].parameterCount);
static_assert(int32_t(std::size(kStereoDelay)) == kDeviceTypes[6].parameterCount);
static_assert(int32_t(std::size(kCompressor)) == kDeviceTypes[7].parameterCount);
static_assert(int32_t(std::size(kReverb)) == kDeviceTypes[8].parameterCount);

// Edits (insert, delete, replace) between two names, ignoring case.
size_t EditDistance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t replace = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

double ParameterSpec::Lowest() const { return std::min(toUnit(0.0f), toUnit(1.0f)); }

double ParameterSpec::Highest() const { return std::max(toUnit(0.0f), toUnit(1.0f)); }

std::span<const ParameterSpec> ParameterTable::For(int32_t typeCode) {
    if (typeCode < 0 || typeCode >= kDeviceTypeCount) return {};
    return kTables[size_t(typeCode)];
}

int32_t ParameterTable::Find(int32_t typeCode, std::string_view name) {
    const std::span<const ParameterSpec> table = For(typeCode);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return int32_t(i);
    }
    return -1;
}

int32_t ParameterTable::FindAlias(int32_t typeCode, std::string_view name, std::string_view* unit) {
    struct Alias {
        DeviceType type;
        std::string_view name;
        std::string_view target;
        std::string_view unit;
    };
    static constexpr Alias kAliases[] = {
        {DeviceType::FmSynth, "op1Ratio", "op1Coarse", "ratio"},
        {DeviceType::FmSynth, "op2Ratio", "op2Coarse", "ratio"},
    };
    for (const Alias& alias : kAliases) {
        if (int32_t(alias.type) != typeCode || alias.name != name) continue;
        *unit = alias.unit;
        return Find(typeCode, alias.target);
    }
    return -1;
}

std::string ParameterTable::Suggest(int32_t typeCode, std::string_view name) {
    std::string_view best;
    size_t bestDistance = std::max<size_t>(3, name.size() / 3) + 1;
    for (const ParameterSpec& entry : For(typeCode)) {
        const size_t distance = EditDistance(name, entry.name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry.name;
        }
    }
    return std::string(best);
}

const std::vector<float>& ParameterTable::Defaults(int32_t typeCode) {
    static std::array<std::unique_ptr<std::vector<float>>, kDeviceTypeCount> cache;
    static const std::vector<float> none;
    if (typeCode < 0 || typeCode >= kDeviceTypeCount) return none;
    std::unique_ptr<std::vector<float>>& entry = cache[size_t(typeCode)];
    if (!entry) {
        // Device constructors may touch the engine-wide settings (voices draw
        // their start phases from the noise sequence): put them back.
        const double sampleRate = globalSampleRate;
        const int32_t tempo = globalTempo;
        const int32_t seed = randomSeed;
        entry = std::make_unique<std::vector<float>>();
        if (const std::unique_ptr<Device> device = CreateDevice(typeCode)) {
            const uint8_t* block = nullptr;
            device->SaveState(&block);
            for (int32_t i = 0; i < device->parameterCount; ++i) {
                float value = 0.0f;
                std::memcpy(&value, block + 4 * i, sizeof value);
                entry->push_back(value);
            }
        }
        globalSampleRate = sampleRate;
        globalTempo = tempo;
        randomSeed = seed;
    }
    return *entry;
}
