// songtool build --c-array and the array text it shares with the player's
// embedded song.
#include "tools/c_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Values puts 24 values on a line and starts each line with a newline. Here 25 bytes give "0,",
// then 22 sevens, then "255,", and a second line that holds only the 25th value. An empty array
// gives an empty string with no newline.
TEST(CArray, ValuesAre24ToALine) {
    Bytes bytes(25, 7);
    bytes[0] = 0;
    bytes[23] = 255;
    std::string sevens;
    for (int i = 0; i < 22; ++i) sevens += "7,";
    EXPECT_EQ(CArray::Values(bytes), "\n0," + sevens + "255,\n7,");
    EXPECT_EQ(CArray::Values({}), "");
}

// The accepted names start with a letter or underscore and go on with letters, digits or
// underscores. An empty name, a leading digit, a hyphen, a dot, a space and a non-ASCII letter are
// each refused.
TEST(CArray, NamesAreCIdentifiers) {
    for (const char* name : {"song", "_x", "Song_2", "a"}) EXPECT_TRUE(CArray::IsName(name)) << name;
    for (const char* name : {"", "2song", "my-song", "song.h", "s ong", "é"})
        EXPECT_FALSE(CArray::IsName(name)) << name;
}

// The include guard is the array name upper-cased with _H added (my_song gives MY_SONG_H). The
// size constant is the name plus _size, and the header cites the source file it came from.
TEST(CArray, HeaderDefinesTheArrayAndItsSize) {
    const std::string header = CArray::Header("my_song", "song.txt", Bytes{1, 2, 3});
    EXPECT_NE(header.find("#ifndef MY_SONG_H\n#define MY_SONG_H\n"), std::string::npos) << header;
    EXPECT_NE(header.find("static const unsigned char my_song[] = {\n1,2,3,\n};\n"), std::string::npos) << header;
    EXPECT_NE(header.find("static const size_t my_song_size = 3;\n"), std::string::npos) << header;
    EXPECT_NE(header.find("from song.txt"), std::string::npos) << header;
}

using BuildArray = ToolFixture;

// The plain build first writes song.bin, so the test has the exact bytes that the --c-array build
// must embed. The listing shows that the array build adds only song.h, named after song.txt,
// beside the other outputs.
TEST_F(BuildArray, WritesTheSongDataAsAHeaderBesideTheSource) {
    const std::string source =
        "tempo 120\nlength 1 bars\ntrack lead\n  device fm\n  event 1:1 on A4\ntrack master\n"
        "  input lead\n";
    WriteFile("song.txt", Bytes(source.begin(), source.end()));
    ASSERT_EQ(Songtool("build song.txt").exitCode, 0);
    const Result built = Songtool("build --c-array song_data song.txt");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const Bytes song = ReadFile("song.bin");
    const Bytes header = ReadFile("song.h");
    const std::string text(header.begin(), header.end());
    // The header must hold exactly the text Values makes from song.bin, so the two builds encode
    // the same song.
    EXPECT_NE(text.find(CArray::Values(song)), std::string::npos);
    EXPECT_NE(text.find("song_data_size = " + std::to_string(song.size()) + ";"), std::string::npos);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"song.bin", "song.h", "song.names", "song.txt"}));

    // A name that starts with a digit fails with exit 2 before anything is written, even the file
    // named by -o.
    const Result bad = Songtool("build --c-array 9lives song.txt -o other.h");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err,
              "songtool: --c-array takes a C name (letters, digits and _, not a digit first), not \"9lives\"\n");
    EXPECT_FALSE(Exists("other.h"));
}

}  // namespace
