// Routing mistakes that build but lose or double a track's sound: what is
// sent or fed into a track with an instrument (which replaces it), and a
// track that reaches the same track twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/song_source/song_compiler.h"

namespace {

// "line:column: message" for each warning.
std::vector<std::string> Warnings(const std::string& text) {
    std::vector<uint8_t> data;
    SourceError error;
    std::vector<SourceError> warnings;
    // The reader refuses every path, so any source that names a file fails to build; none of these
    // cases loads a sample.
    auto noFiles = [](const std::string&, std::vector<uint8_t>*, std::string* reason) {
        *reason = "no files here";
        return false;
    };
    // Warnings do not stop a build, so each case must still compile; on failure the error text
    // names the file "song.txt".
    EXPECT_TRUE(SongCompiler::Build(text, "", noFiles, &data, &error, &warnings)) << error.Text("song.txt");
    std::vector<std::string> lines;
    for (const SourceError& w : warnings) {
        // Each message already starts with "warning:", so an entry reads like "9:6: warning: track
        // ...".
        lines.push_back(std::to_string(w.line) + ":" + std::to_string(w.column) + ": " + w.message);
    }
    return lines;
}

// Lines 1-5: a pad playing a held note.
const std::string kPad = "tempo 120\nlength 1 bars\ntrack pad\n  device fm\n  event 1:1 on C4\n";

// Each case joins kPad with its own text and checks that exactly one warning is given, or none in
// the clean case.
TEST(RoutingWarnings, LostAndDoubledSoundIsPointedOut) {
    const struct {
        const char* name;
        std::string rest;      // from line 6
        std::string expected;  // the one warning, or "" for none
    } cases[] = {
        {"a send into an instrument's track",
         "track lead\n  device fm\n  event 1:1 on E4\nsend pad to lead\ntrack master\n  input lead\n",
         "9:6: warning: track \"lead\" plays an instrument, which replaces the sound that comes in: \"pad\" is not "
         "heard through it"},
        {"an input of an instrument's track",
         "track lead\n  input pad\n  device fm\n  event 1:1 on E4\ntrack master\n  input lead\n",
         "7:9: warning: track \"lead\" plays an instrument"},
        {"the same send twice",
         "track verb\n  device reverb\nsend pad to verb\nsend pad to verb -6 dB\ntrack master\n  input verb\n",
         "9:6: warning: \"pad\" already reaches \"verb\" (line 8): the two add up"},
        {"a send to where an input already takes it", "track master\n  input pad\nsend pad to master\n",
         "8:6: warning: \"pad\" already reaches \"master\" (line 7)"},
        {"the same input twice", "track master\n  input pad\n  input pad\n",
         "8:9: warning: \"pad\" already reaches \"master\" (line 7)"},
        {"a bus with one send, and the side-chain of an instrument's track: clean",
         "track verb\n  device reverb\nsend pad to verb\ntrack lead\n  sidechain pad\n  device fm\n"
         "  device compressor\n    sideChain = on\n  event 1:1 on E4\ntrack master\n  input verb\n  input lead\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> warnings = Warnings(kPad + c.rest);
        if (c.expected.empty()) {
            EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
            continue;
        }
        // Asserting on the count first keeps warnings[0] in range and catches a warning given
        // twice.
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        // A match at position 0 makes expected a prefix, so a case may give only the start of the
        // message, as the second case does.
        EXPECT_EQ(warnings[0].find(c.expected), 0u) << warnings[0];
    }
}

}  // namespace
