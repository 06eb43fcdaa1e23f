// A host that runs a plugin with notes on given frames and parameter values
// at block starts hears exactly what `songtool render` writes for the same
// song: compared as 16-bit values, after the engine's own conversion of the
// plugin's float output. In blocks of 100 frames the song's automation
// moves where the host moves the port; at any other block size the host
// cuts a block where the parameter moves (as hosts do for automation), and
// every note still starts on its frame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/output_value.h"
#include "tests/plugins/hosted_plugin.h"
#include "tests/plugins/lilv_host.h"

namespace {

struct Setting {
    std::string parameter;  // "" for none
    float value = 0.0f;     // in the parameter's unit, as the port takes it
};

struct Row {
    std::string name;
    std::string type;               // as sources write it, and the end of the plugin's URI
    std::vector<Setting> settings;  // from the start
    Setting change;                 // from kChangeFrame on; its parameter is among the settings
    // Two voices that draw noise at once take turns by block (each renders
    // its part of the block in turn), in the song as in the plugin: the
    // values then depend on the block size, and only blocks of 100 give the
    // export's.
    bool anyBlockSize = true;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

struct Note {
    int32_t frame;
    bool on;
    uint8_t note;
};

constexpr int32_t kChangeFrame = 4800;
// Notes on frames inside blocks and on their edges, two at one frame.
const Note kNotes[] = {{0, true, 60},     {1237, true, 67},   {4799, false, 60}, {4800, true, 72},
                       {9001, false, 67}, {15013, false, 72}, {15013, true, 48}, {20000, false, 48}};
// An effect hears this instrument, which plays the notes.
const Setting kSourceSetting{"modDepth", 0.3f};
// The compressor's side-chain is the source at half level.
constexpr float kSideGain = 0.5f;

const Row kRows[] = {
    {"fm", "fm", {{"modDepth", 0.5f}, {"op2Release", 100.0f}, {"volume", 0.5f}}, {"volume", 0.25f}},
    {"subtractive",
     "subtractive",
     {{"osc2Level", 0.5f}, {"cutoff", 2000.0f}, {"ampRelease", 50.0f}},
     {"cutoff", 500.0f}},
    {"subtractive_noise", "subtractive", {{"noiseLevel", 0.25f}, {"cutoff", 2000.0f}}, {"cutoff", 500.0f}, false},
    {"sampler", "sampler", {}, {}},
    {"distortion", "distortion", {{"drive", 0.5f}, {"shape", 0.0f}}, {"shape", 2.0f}},
    {"eq", "eq", {{"band1Gain", 6.0f}, {"lowPassFreq", 8000.0f}}, {"lowPassFreq", 1000.0f}},
    {"bitcrusher", "bitcrusher", {{"bitReduction", 0.5f}, {"rateReduction", 0.25f}}, {"rateReduction", 0.5f}},
    {"delay", "delay", {{"feedback", 0.75f}, {"leftSteps", 2.0f}}, {"leftSteps", 5.0f}},
    {"compressor",
     "compressor",
     {{"sideChain", 1.0f}, {"threshold", -24.0f}, {"ratio", 8.0f}, {"releaseTime", 100.0f}},
     {"releaseTime", 50.0f}},
    {"reverb", "reverb", {{"mix", 0.5f}, {"roomSize", 1.0f}}, {"roomSize", 0.0f}},
};

const std::string kRecording = TEST_DATA_DIR "/../../data/kick.wav";

bool IsInstrument(const Row& row) { return row.type == "fm" || row.type == "subtractive" || row.type == "sampler"; }

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string Notes() {
    std::string text;
    for (const Note& note : kNotes) {
        text +=
            "  event @" + std::to_string(note.frame) + (note.on ? " on " : " off ") + std::to_string(note.note) + "\n";
    }
    return text;
}

// The same song as a source: the device on the last track (the master).
std::string Source(const Row& row, int32_t rate) {
    std::string text = "tempo 120\nrate " + std::to_string(rate) + "\nlength 0.5 s\n";
    if (!IsInstrument(row)) {
        text += "track src\n  device fm\n    " + kSourceSetting.parameter + " = " + Number(kSourceSetting.value) +
                "\n" + Notes();
    }
    text += "track device\n";
    if (!IsInstrument(row)) text += "  input src\n";
    if (row.type == "compressor") text += "  sidechain src " + Number(kSideGain) + "\n";
    text += "  device " + row.type + "\n";
    if (row.type == "sampler") text += "    sample = \"" + kRecording + "\"\n";
    for (const Setting& setting : row.settings)
        text += "    " + setting.parameter + " = " + Number(setting.value) + "\n";
    if (IsInstrument(row)) text += Notes();
    if (!row.change.parameter.empty()) {
        const auto first = std::find_if(row.settings.begin(), row.settings.end(),
                                        [&](const Setting& s) { return s.parameter == row.change.parameter; });
        text += "  automate " + row.type + " " + row.change.parameter + "\n    @0 " + Number(first->value) + "\n    @" +
                std::to_string(kChangeFrame) + " " + Number(first->value) + "\n    @" + std::to_string(kChangeFrame) +
                " " + Number(row.change.value) + "\n";
    }
    return text;
}

// songtool render's 16-bit values, interleaved.
std::vector<int16_t> Reference(const Row& row, int32_t rate) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lv2-exact-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "song.txt") << Source(row, rate);
    const std::string command = "'" SONGTOOL_PATH "' render '" + (dir / "song.txt").string() + "' '" +
                                (dir / "song.wav").string() + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << Source(row, rate);
    std::ifstream in(dir / "song.wav", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(dir);
    std::vector<int16_t> values(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = int16_t(uint8_t(bytes[44 + 2 * i]) | uint16_t(uint8_t(bytes[45 + 2 * i]) << 8));
    }
    return values;
}

// The host's render of the same song, `frames` frames in blocks of `block`.
std::vector<int16_t> Hosted(const Row& row, int32_t rate, uint32_t block, int32_t frames) {
    test::LilvHost host;
    std::unique_ptr<test::HostedPlugin> source;
    if (!IsInstrument(row)) {
        source = std::make_unique<test::HostedPlugin>(host, "urn:song-player:fm", rate);
        source->Control(kSourceSetting.parameter) = kSourceSetting.value;
    }
    test::HostedPlugin device(host, "urn:song-player:" + row.type, rate);
    EXPECT_TRUE(device.Ok()) << host.logged;
    if (!device.Ok()) return {};
    if (row.type == "sampler") {
        EXPECT_EQ(device.RestoreRecording(kRecording), LV2_STATE_SUCCESS) << host.logged;
    }
    for (const Setting& setting : row.settings) device.Control(setting.parameter) = setting.value;
    test::HostedPlugin& player = source ? *source : device;

    std::vector<int16_t> values;
    for (int32_t start = 0; start < frames;) {
        int32_t count = std::min(int32_t(block), frames - start);
        if (start < kChangeFrame && start + count > kChangeFrame) count = kChangeFrame - start;
        if (start == kChangeFrame && !row.change.parameter.empty()) {
            device.Control(row.change.parameter) = row.change.value;
        }
        for (const Note& note : kNotes) {
            if (note.frame < start || note.frame >= start + count) continue;
            if (note.on) player.NoteOn(uint32_t(note.frame - start), note.note);
            if (!note.on) player.NoteOff(uint32_t(note.frame - start), note.note);
        }
        if (source) {
            source->Run(uint32_t(count));
            for (const char* side : {"l", "r"}) {
                const float* out = source->Audio(std::string("out_") + side);
                std::copy_n(out, count, device.Audio(std::string("in_") + side));
                if (!device.Has("side_l")) continue;
                float* chain = device.Audio(std::string("side_") + side);
                for (int32_t i = 0; i < count; ++i) chain[i] = out[i] * kSideGain;
            }
        }
        device.Run(uint32_t(count));
        for (int32_t i = 0; i < count; ++i) {
            for (const char* side : {"out_l", "out_r"}) {
                values.push_back(ClampedOutputValue(UnclampedOutputValue(device.Audio(side)[i])));
            }
        }
        start += count;
    }
    return values;
}

class ExactRender : public ::testing::TestWithParam<Row> {};

TEST_P(ExactRender, SameValuesAsSongtoolRender) {
    const Row& row = GetParam();
    for (const int32_t rate : {44100, 48000, 96000}) {
        const std::vector<int16_t> expected = Reference(row, rate);
        ASSERT_GT(expected.size(), 2u * kChangeFrame) << rate;
        bool sounds = false;
        for (const int16_t value : expected) sounds = sounds || value != 0;
        EXPECT_TRUE(sounds) << "the song is silent: " << Source(row, rate);
        for (const uint32_t block : {100u, 1u, 7u, 64u, 441u, 4096u, 8192u}) {
            if (block != 100 && !row.anyBlockSize) continue;
            const std::vector<int16_t> hosted = Hosted(row, rate, block, int32_t(expected.size() / 2));
            ASSERT_EQ(hosted.size(), expected.size()) << rate << " Hz, blocks of " << block;
            const auto [differs, _] = std::mismatch(hosted.begin(), hosted.end(), expected.begin());
            EXPECT_TRUE(differs == hosted.end())
                << row.type << " at " << rate << " Hz in blocks of " << block << ": frame "
                << (differs - hosted.begin()) / 2 << " is " << *differs << ", songtool render has "
                << expected[size_t(differs - hosted.begin())];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ExactRender, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
