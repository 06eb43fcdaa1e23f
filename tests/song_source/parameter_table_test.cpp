// The parameter tables against the devices themselves: every conversion is
// the device's own, and every value the dumper prints reads back exactly.
#include "tools/song_source/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/device_types.h"
#include "engine/create_device.h"
#include "tools/song_source/parameter_value.h"

namespace {

// Copies the float's raw bit pattern so that comparisons tell -0.0 from 0.0 and match a NaN with
// itself, which == on floats would not do.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Builds the "device parameter" label for traces; it indexes kDeviceTypes and the table directly,
// so type and index must already be in range.
std::string Where(int32_t type, size_t index) {
    return std::string(kDeviceTypes[size_t(type)].name) + " " + std::string(ParameterTable::For(type)[index].name);
}

// For unit values across each parameter's range: the normalised value the
// table writes, set on a real device, reads back through GetParameter as the
// table's inverse of the table's field value, and that field value is the
// unit value asked for.
TEST(ParameterTable, ConversionsAreTheDevicesOwn) {
    // Every device type is checked, so a table entry whose conversion differs from its device
    // fails here.
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        const std::span<const ParameterDescription> table = ParameterTable::For(type);
        // The table must have exactly one entry per device parameter, or table[i] and parameter i
        // below would describe different things.
        ASSERT_EQ(int32_t(table.size()), int32_t(DeviceParameters(int32_t(type)).size()));
        // One device per type serves all its parameters; each SetParameter changes only parameter
        // i, so earlier settings do not disturb later checks.
        const std::unique_ptr<Device> device = CreateDevice(type);
        for (size_t i = 0; i < table.size(); ++i) {
            const ParameterDescription& entry = table[i];
            SCOPED_TRACE(Where(type, i));
            // Lowest and Highest are the unit-value ends of the range; the samples below are
            // spread between them.
            const double low = entry.Lowest();
            const double high = entry.Highest();
            for (const double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
                // Whole-number parameters are rounded to a step. For example, with low 1 and high
                // 16 at t 0.13, the value is 1 + 1.95 = 2.95, which rounds to 3.
                const double unit = entry.whole ? std::round(low + t * (high - low)) : low + t * (high - low);
                SCOPED_TRACE(unit);
                // toParam turns the unit value into the normalised float the device stores.
                const float x = entry.toParam(unit);
                device->SetParameter(int32_t(i), x);
                // The device's stored value must match, bit for bit, what the table gets by
                // converting to the unit and back. Any clamping or step rounding the device
                // applies must therefore be the table's own.
                EXPECT_EQ(Bits(device->GetParameter(int32_t(i))), Bits(entry.toParam(entry.toUnit(x))));
                // The tolerance is relative to the value's size, with an absolute floor of 1e-4
                // for values near zero.
                EXPECT_NEAR(entry.toUnit(x), unit, 1e-4 * std::max(1.0, std::abs(unit)));
            }
            // Normalised values that no unit value gives still convert like
            // the device (out of range, fractions of whole steps).
            for (const float x : {-0.5f, 0.3f, 0.61f, 1.5f}) {
                // -0.5 and 1.5 lie outside 0..1, and 0.3 and 0.61 usually fall between whole
                // steps, so these test the device's clamping and rounding, not just its exact
                // points.
                device->SetParameter(int32_t(i), x);
                EXPECT_EQ(Bits(device->GetParameter(int32_t(i))), Bits(entry.toParam(entry.toUnit(x)))) << x;
            }
        }
    }
}

// The defaults that a fresh device stores, in the units the devices document.
TEST(ParameterTable, DefaultsReadInTheirUnits) {
    // One expected default: the device, the parameter's name in the table, and its value in the
    // parameter's unit.
    struct Case {
        DeviceType type;
        const char* name;
        double value;
    };
    const Case cases[] = {
        {DeviceType::FmSynth, "op1Fine", 0.5},
        {DeviceType::FmSynth, "op1Attack", 1.0},
        {DeviceType::FmSynth, "op2Decay", 5.0},
        {DeviceType::FmSynth, "op2Sustain", 0.75},
        {DeviceType::FmSynth, "op2Release", 1.5},
        {DeviceType::FmSynth, "volume", 0.8},
        {DeviceType::FmSynth, "voiceCount", 1.0},
        {DeviceType::FmSynth, "voiceSpread", 0.5},
        {DeviceType::FmSynth, "vibratoFreq", 7.0},
        {DeviceType::FmSynth, "pitchOffset", 0.0},
        {DeviceType::SubtractiveSynth, "osc1Width", 0.5},
        {DeviceType::SubtractiveSynth, "osc1Level", 1.0},
        {DeviceType::SubtractiveSynth, "filterType", 0.0},
        {DeviceType::SubtractiveSynth, "cutoff", 19980.0},
        {DeviceType::SubtractiveSynth, "filterDamping", 1.0},
        {DeviceType::SubtractiveSynth, "filterEnvAmount", 0.5},
        {DeviceType::SubtractiveSynth, "ampDecay", 5.0},
        {DeviceType::SubtractiveSynth, "ampSustain", 0.5},
        {DeviceType::SubtractiveSynth, "filterSustain", 1.0},
        {DeviceType::SubtractiveSynth, "pitchRelease", 1.5},
        {DeviceType::SubtractiveSynth, "pitchEnvAmount", 0.0},
        {DeviceType::SubtractiveSynth, "volume", 0.5},
        {DeviceType::Distortion, "drive", 0.2},
        {DeviceType::Distortion, "threshold", 0.8},
        {DeviceType::Distortion, "mix", 1.0},
        {DeviceType::Distortion, "shape", 0.0},
        {DeviceType::Equalizer, "highPassFreq", 20.0},
        {DeviceType::Equalizer, "highPassQ", 1.0},
        {DeviceType::Equalizer, "band1Freq", 1000.0},
        {DeviceType::Equalizer, "band2Gain", 0.0},
        {DeviceType::Equalizer, "band2Freq", 3000.0},
        {DeviceType::Equalizer, "band3Freq", 7000.0},
        {DeviceType::Equalizer, "lowPassFreq", 20000.0},
        {DeviceType::Bitcrusher, "mix", 1.0},
        {DeviceType::StereoDelay, "leftSteps", 3.0},
        {DeviceType::StereoDelay, "rightSteps", 4.0},
        {DeviceType::StereoDelay, "lowPassFreq", 19980.0},
        {DeviceType::StereoDelay, "feedback", 0.5},
        {DeviceType::StereoDelay, "mix", 0.5},
        {DeviceType::Compressor, "sideChain", 0.0},
        {DeviceType::Compressor, "threshold", 0.0},
        {DeviceType::Compressor, "ratio", 2.0},
        {DeviceType::Compressor, "attackTime", 1.0},
        {DeviceType::Compressor, "releaseTime", 200.0},
        {DeviceType::Reverb, "roomSize", 1.0},
        {DeviceType::Reverb, "highPassFreq", 200.0},
        {DeviceType::Reverb, "lowPassFreq", 8000.0},
        {DeviceType::Reverb, "feedback", 0.88},
        {DeviceType::Reverb, "mix", 0.27},
    };
    for (const Case& c : cases) {
        const int32_t type = int32_t(c.type);
        // Find returns a negative index for a name it does not know, so the assert stops a
        // misspelt case before it indexes the table.
        const int32_t index = ParameterTable::Find(type, c.name);
        SCOPED_TRACE(std::string(kDeviceTypes[size_t(type)].name) + " " + c.name);
        ASSERT_GE(index, 0);
        // Defaults gives the normalised values a fresh device stores; toUnit turns each into the
        // documented unit.
        const double unit =
            ParameterTable::For(type)[size_t(index)].toUnit(ParameterTable::Defaults(type)[size_t(index)]);
        // The relative tolerance of 2e-3 allows, for cutoff 19980 Hz, about ±40 Hz, which covers
        // float rounding in the curves.
        EXPECT_NEAR(unit, c.value, 2e-3 * std::max(1.0, c.value));
    }
}

// Values written in units, against the devices' curves worked by hand.
TEST(ParameterValue, ParsesUnitsIntoStoredValues) {
    struct Case {
        DeviceType type;
        const char* name;
        const char* text;
        const char* unit;
        double expected;
    };
    // The expected values are written with the devices' constants as float literals cast to
    // double, so the arithmetic rounds like the float code it checks. The ends of a range, such as
    // 1 ms and 5001 ms for ampAttack, land exactly on 0 and 1.
    const Case cases[] = {
        {DeviceType::SubtractiveSynth, "cutoff", "1000", "Hz", std::sqrt(980.0 * double(0.00005005005f))},
        {DeviceType::SubtractiveSynth, "ampAttack", "5001", "ms", 1.0},
        {DeviceType::SubtractiveSynth, "ampAttack", "1", "ms", 0.0},
        {DeviceType::SubtractiveSynth, "osc1Width", "0.25", "", 0.75},
        {DeviceType::SubtractiveSynth, "filterType", "notch", "", 1.0},
        {DeviceType::SubtractiveSynth, "filterType", "band", "", 2 * double(0.33333334f)},
        {DeviceType::SubtractiveSynth, "pitchEnvAmount", "-36", "st", 0.0},
        {DeviceType::SubtractiveSynth, "pitchOffset", "12", "semitones", 0.5},
        {DeviceType::FmSynth, "voiceCount", "9", "voices", 8 * double(0.06666667f)},
        {DeviceType::FmSynth, "vibratoFreq", "77", "rad/s", 1.0},
        {DeviceType::Equalizer, "band1Gain", "6", "dB", (6 * double(0.041666668f) + 1) * 0.5},
        {DeviceType::Equalizer, "lowPassQ", "6.5", "", 0.75},
        {DeviceType::Equalizer, "highPassQ", "0.33", "", 0.0},
        {DeviceType::StereoDelay, "leftSteps", "8", "steps", 0.5},
        {DeviceType::StereoDelay, "rightOffset", "20", "ms", 20 * double(0.005f)},
        {DeviceType::Compressor, "threshold", "-12", "dB", 1.0 - 12.0 / 36.0},
        {DeviceType::Compressor, "ratio", "20", "", 1.0},
        {DeviceType::Compressor, "attackTime", "0.2", "ms", std::sqrt((double(0.2f) * 5.0 - 1.0) * double(0.0002f))},
        {DeviceType::Compressor, "sideChain", "on", "", 1.0},
        {DeviceType::Reverb, "roomSize", "large", "", 1.0},
        {DeviceType::Reverb, "feedback", "0.75", "", 0.5},
        {DeviceType::Distortion, "shape", "boost", "", 0.5},
        {DeviceType::Distortion, "drive", "0.7", "norm", double(0.7f)},
    };
    for (const Case& c : cases) {
        const int32_t type = int32_t(c.type);
        SCOPED_TRACE(std::string(c.name) + " = " + c.text + " " + c.unit);
        const int32_t index = ParameterTable::Find(type, c.name);
        ASSERT_GE(index, 0);
        // Parse takes the number text and the unit text separately. An empty unit means the value
        // was written bare; "norm" takes the stored value as written.
        const ParameterValue::Parsed parsed =
            ParameterValue::Parse(&ParameterTable::For(type)[size_t(index)], c.text, c.unit);
        ASSERT_TRUE(parsed.ok) << parsed.message;
        // The absolute tolerance of 2e-7 is close to float precision for values in 0..1.
        EXPECT_NEAR(parsed.value, c.expected, 2e-7);
    }
}

TEST(ParameterValue, RejectsWhatTheParameterCannotHold) {
    // unitAtFault says whether the error blames the unit rather than the number, so a parameter
    // given a unit it cannot take is told apart from an out-of-range number.
    struct Case {
        DeviceType type;
        const char* name;
        const char* text;
        const char* unit;
        bool unitAtFault;
        const char* message;
    };
    const Case cases[] = {
        {DeviceType::SubtractiveSynth, "cutoff", "0.5", "", false, "cutoff takes 20..20000 Hz"},
        {DeviceType::SubtractiveSynth, "cutoff", "800", "ms", true, "cutoff takes the unit Hz"},
        {DeviceType::SubtractiveSynth, "volume", "2", "", false, "volume takes 0..1"},
        {DeviceType::SubtractiveSynth, "volume", "0.5", "dB", true, "volume takes no unit"},
        {DeviceType::SubtractiveSynth, "filterType", "lo", "", false, "one of low, high, band, notch"},
        {DeviceType::FmSynth, "voiceCount", "2.5", "voices", false, "whole numbers 1..16"},
        {DeviceType::FmSynth, "voiceCount", "17", "", false, "voiceCount takes 1..16 voices"},
        {DeviceType::Equalizer, "band1Gain", "loud", "dB", false, "expected a number -24..24 dB"},
        {DeviceType::Bitcrusher, "mix", "x", "norm", false, "expected a number before \"norm\""},
        {DeviceType::Bitcrusher, "mix", "0x3f", "bits", true, ""},
        {DeviceType::Bitcrusher, "mix", "3f000000", "bits", false, "eight hex digits"},
    };
    for (const Case& c : cases) {
        const int32_t type = int32_t(c.type);
        SCOPED_TRACE(std::string(c.name) + " = " + c.text + " " + c.unit);
        // Find's result is used as an index without a check, so every name in these cases must
        // exist in its device's table.
        const ParameterDescription* entry = &ParameterTable::For(type)[size_t(ParameterTable::Find(type, c.name))];
        const ParameterValue::Parsed parsed = ParameterValue::Parse(entry, c.text, c.unit);
        // A case expected to succeed is marked only by its empty message; the other fields still
        // give the input.
        if (std::string(c.message).empty()) {  // a valid oddity: the bits 0x0000003f
            EXPECT_TRUE(parsed.ok);
            EXPECT_EQ(Bits(parsed.value), 0x3fu);
            continue;
        }
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.unitAtFault, c.unitAtFault);
        // Only a substring of the message is required, so the wording around it can change without
        // breaking these cases.
        EXPECT_NE(parsed.message.find(c.message), std::string::npos) << parsed.message;
    }
}

// Whatever the stored value, the text the dumper writes reads back to the
// same bits; values a device keeps in a unit are written in that unit.
TEST(ParameterValue, FormatReadsBackExactly) {
    // The fixed values cover signed zero, the smallest subnormal, values outside 0..1, a value
    // near the float maximum, NaN and negative infinity. These are values whose text form most
    // easily loses bits.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 0.5f,
                                 0.25f,
                                 0.1f,
                                 1e-30f,
                                 1e-45f,
                                 -0.5f,
                                 1.5f,
                                 3e38f,
                                 std::nanf(""),
                                 -std::numeric_limits<float>::infinity()};
    // A linear congruential step gives the same 200 values on every run.
    uint32_t seed = 12345;
    for (int32_t i = 0; i < 200; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly.
        values.push_back(float(seed >> 8) / float(1 << 24));
    }
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        const std::span<const ParameterDescription> table = ParameterTable::For(type);
        // The loop runs one step past the table, passing a null entry; Format and Parse must both
        // accept null and treat the value as having no unit.
        for (size_t i = 0; i <= table.size(); ++i) {
            const ParameterDescription* entry =
                i < table.size() ? &table[i] : nullptr;  // also a value beyond the table
            for (const float value : values) {
                const std::string text = ParameterValue::Format(entry, value);
                // Format writes the number, then a space and the unit if there is one; splitting
                // at the first space gives Parse its two arguments. With no space the unit is
                // empty.
                const size_t space = text.find(' ');
                const std::string number = text.substr(0, space);
                const std::string unit = space == std::string::npos ? "" : text.substr(space + 1);
                const ParameterValue::Parsed back = ParameterValue::Parse(entry, number, unit);
                ASSERT_TRUE(back.ok) << text << ": " << back.message;
                // Exact bit equality means that NaN, -0.0 and subnormals must all survive
                // formatting and parsing, not just read back near their values.
                ASSERT_EQ(Bits(back.value), Bits(value)) << (entry ? entry->name : "beyond the table") << ": " << text;
            }
        }
    }
}

TEST(ParameterValue, FormatPrefersUnits) {
    struct Case {
        DeviceType type;
        const char* name;
        const char* expected;  // for the device's default
    };
    // Each expected string is the default formatted. "1 voices" shows that the unit name is
    // written as it is, with no singular form.
    const Case cases[] = {
        {DeviceType::SubtractiveSynth, "cutoff", "19980 Hz"},
        {DeviceType::SubtractiveSynth, "ampDecay", "5 ms"},
        {DeviceType::SubtractiveSynth, "filterType", "low"},
        {DeviceType::FmSynth, "voiceCount", "1 voices"},
        {DeviceType::FmSynth, "volume", "0.8"},
        {DeviceType::Equalizer, "band1Freq", "1000 Hz"},
        {DeviceType::StereoDelay, "leftSteps", "3 steps"},
        {DeviceType::Compressor, "releaseTime", "200 ms"},
        {DeviceType::Reverb, "roomSize", "medium"},
    };
    for (const Case& c : cases) {
        const int32_t type = int32_t(c.type);
        const int32_t index = ParameterTable::Find(type, c.name);
        // The index from Find is used unchecked, so each name here must exist.
        EXPECT_EQ(ParameterValue::Format(&ParameterTable::For(type)[size_t(index)],
                                         ParameterTable::Defaults(type)[size_t(index)]),
                  c.expected)
            << c.name;
    }
    // Not every stored value has a unit form: then the normalised value.
    const int32_t sub = int32_t(DeviceType::SubtractiveSynth);
    const ParameterDescription* filterType = &ParameterTable::For(sub)[size_t(ParameterTable::Find(sub, "filterType"))];
    // 0.3 matches none of the filter types, so the value falls back to its normalised form, tagged
    // "norm" so that it does not read as a choice.
    EXPECT_EQ(ParameterValue::Format(filterType, 0.3f), "0.3 norm");
    // NaN has no decimal form that parses back to the same bits, so it is written as hex bits.
    EXPECT_EQ(ParameterValue::Format(filterType, std::nanf("")), "0x7fc00000 bits");
}

// kHz is a thousand Hz wherever Hz is taken, exactly as the Hz written out.
TEST(ParameterValue, KilohertzAreAThousandHertz) {
    const struct {
        DeviceType type;
        const char* name;
        const char* khz;
        const char* hz;
    } cases[] = {
        {DeviceType::SubtractiveSynth, "cutoff", "1.2", "1200"},
        {DeviceType::SubtractiveSynth, "cutoff", "0.05", "50"},
        {DeviceType::Equalizer, "lowPassFreq", "20", "20000"},
        {DeviceType::Equalizer, "band2Freq", "2.7183", "2718.3"},
        {DeviceType::FmSynth, "vibratoFreq", "0.004", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" = ") + c.khz + " kHz");
        const int32_t type = int32_t(c.type);
        const ParameterDescription* entry = &ParameterTable::For(type)[size_t(ParameterTable::Find(type, c.name))];
        const ParameterValue::Parsed khz = ParameterValue::Parse(entry, c.khz, "kHz");
        const ParameterValue::Parsed hz = ParameterValue::Parse(entry, c.hz, "Hz");
        ASSERT_TRUE(khz.ok) << khz.message;
        ASSERT_TRUE(hz.ok) << hz.message;
        // The bytes are compared, not the values, so "2.7183 kHz" must yield exactly the float
        // that "2718.3 Hz" does, not merely a close one.
        EXPECT_EQ(std::memcmp(&khz.value, &hz.value, sizeof(float)), 0);
    }
    const int32_t sub = int32_t(DeviceType::SubtractiveSynth);
    const ParameterDescription* attack = &ParameterTable::For(sub)[size_t(ParameterTable::Find(sub, "ampAttack"))];
    const ParameterValue::Parsed wrong = ParameterValue::Parse(attack, "1", "kHz");
    EXPECT_FALSE(wrong.ok);
    // ampAttack does not take Hz, so kHz is refused as a wrong unit rather than a bad number.
    EXPECT_TRUE(wrong.unitAtFault) << wrong.message;
    const ParameterDescription* cutoff = &ParameterTable::For(sub)[size_t(ParameterTable::Find(sub, "cutoff"))];
    // A malformed number fails before any kHz scaling.
    EXPECT_FALSE(ParameterValue::Parse(cutoff, "1.2.3", "kHz").ok);
    // 21 kHz is 21000 Hz, past cutoff's top of 20000 Hz, so the range check applies after scaling.
    EXPECT_FALSE(ParameterValue::Parse(cutoff, "21", "kHz").ok) << "past 20 kHz";
}

// Tunings and rates come back in the units a musician writes them in, where
// those give the very same stored value.
TEST(ParameterValue, FormatSpeaksMusicalUnits) {
    const struct {
        DeviceType type;
        const char* name;
        const char* written;  // value and unit, as a source writes it
        const char* unit;
        const char* expected;
    } cases[] = {
        {DeviceType::SubtractiveSynth, "osc2Coarse", "12", "st", "12 st"},
        {DeviceType::SubtractiveSynth, "vibratoFreq", "4", "Hz", "4 Hz"},
        {DeviceType::FmSynth, "vibratoFreq", "5.5", "Hz", "5.5 Hz"},
        {DeviceType::FmSynth, "op1Coarse", "2", "ratio", "2 ratio"},
        // Off the middle of a step, only the stored number is exact.
        {DeviceType::FmSynth, "op1Coarse", "0.197029", "norm", "0.197029"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" = ") + c.written + " " + c.unit);
        const int32_t type = int32_t(c.type);
        const ParameterDescription* entry = &ParameterTable::For(type)[size_t(ParameterTable::Find(type, c.name))];
        // Each case is parsed first, so the format step sees the exact stored value a source would
        // give, and must then choose the musical unit.
        const ParameterValue::Parsed parsed = ParameterValue::Parse(entry, c.written, c.unit);
        ASSERT_TRUE(parsed.ok) << parsed.message;
        EXPECT_EQ(ParameterValue::Format(entry, parsed.value), c.expected);
    }
}

// Suggest finds a close name even when the case differs. It returns an empty string when no name
// is near enough.
TEST(ParameterTable, SuggestsTheNearestName) {
    EXPECT_EQ(ParameterTable::Suggest(int32_t(DeviceType::SubtractiveSynth), "cutof"), "cutoff");
    EXPECT_EQ(ParameterTable::Suggest(int32_t(DeviceType::FmSynth), "Op1attack"), "op1Attack");
    EXPECT_EQ(ParameterTable::Suggest(int32_t(DeviceType::Reverb), "shimmer"), "");
}

}  // namespace
