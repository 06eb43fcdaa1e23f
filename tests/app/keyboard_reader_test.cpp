/*
 * Checks that KeyboardReader's scanner reports Escape only for a lone Escape byte, never for the
 * Escape that opens a cursor or function key sequence. Each case feeds its reads, in order,
 * through one fresh reader, so a sequence split across reads is still seen as one sequence.
 */
#include "app/keyboard_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What successive polls read (an empty string: nothing typed since the last
// poll) and whether each reports Escape.
struct Case {
    // Names the case in failure output through SCOPED_TRACE.
    const char* name;
    std::vector<std::string> reads;
    // One expected answer for each entry of reads, matched by index.
    std::vector<bool> escape;
};

TEST(KeyboardReader, ALoneEscapeCountsAndKeySequencesDoNot) {
    const Case cases[] = {
        {"lone Escape, reported once nothing follows", {"\x1b", "", ""}, {false, true, false}},
        {"cursor up", {"\x1b[A", ""}, {false, false}},
        {"cursor key split across reads", {"\x1b", "[B", ""}, {false, false, false}},
        {"F1 (SS3)", {"\x1bOP", ""}, {false, false}},
        {"Ctrl+cursor right, with parameters", {"\x1b[1;5C", ""}, {false, false}},
        {"Escape followed by a letter", {"a\x1bq"}, {true}},
        {"two Escapes", {"\x1b\x1b", ""}, {true, true}},
        {"cursor key, then Escape", {"\x1b[D\x1b", ""}, {false, true}},
        {"plain text", {"x[O", ""}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reader without a terminal still has a working scanner, so the cases need no terminal.
        KeyboardReader reader(-1);  // no terminal: only the scanner is used
        EXPECT_FALSE(reader.Active());
        for (size_t i = 0; i < c.reads.size(); ++i) {
            // An empty string passes zero bytes, which is the idle poll at which a trailing lone
            // Escape gets reported.
            const auto* bytes = reinterpret_cast<const uint8_t*>(c.reads[i].data());
            EXPECT_EQ(reader.Scan(bytes, int32_t(c.reads[i].size())), c.escape[i]) << "read " << i;
        }
    }
}

}  // namespace
