// Inputs that are not regular files, or larger than any song or recording,
// are refused before anything is read, with exit 2 from every command.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tool_fixture.h"

namespace {

using SongtoolInputs = ToolFixture;

TEST_F(SongtoolInputs, WhatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((Work() / "pipe").c_str(), 0600), 0);  // no writer: reading it would wait for ever
    std::filesystem::create_directory(Work() / "folder");
    const std::vector<std::string> inputs = {"pipe", "/dev/zero", "folder"};
    const std::vector<std::string> commands = {"check", "info", "render", "build", "dump", "play"};
    const std::vector<std::string> before = Listing();
    for (const std::string& input : inputs) {
        for (const std::string& command : commands) {
            SCOPED_TRACE(command + " " + input);
            // The timeout turns a hang into exit 124.
            const Result result = Run("timeout -k 1 20 " SONGTOOL_PATH, command + " " + input);
            EXPECT_EQ(result.exitCode, 2) << result.err;
            const std::string expected = input == "folder" ? "is a folder, not a file" : "is not a regular file";
            EXPECT_NE(result.err.find(input + ": "), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
            EXPECT_EQ(Listing(), before);
        }
    }
}

TEST_F(SongtoolInputs, AFileLargerThanAnySongIsRefusedUnread) {
    // Sparse: 2 GB that take no disk space and would take seconds to read.
    for (const char* name : {"huge.bin", "huge.txt"}) {
        WriteFile(name, {});
        std::filesystem::resize_file(Work() / name, uint64_t(2) << 30);
    }
    for (const std::string arguments : {"check huge.bin", "render huge.bin", "build huge.txt", "dump huge.bin"}) {
        SCOPED_TRACE(arguments);
        const Result result = Run("timeout -k 1 20 " SONGTOOL_PATH, arguments);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("2147483648 bytes, larger than any song or recording (1024 MB at most)"),
                  std::string::npos)
            << result.err;
    }
}

// A file of the system's says it is empty and gives terabytes: refused
// once it has given 16 MB more than it said, not after a gigabyte.
TEST_F(SongtoolInputs, AFileThatGivesFarMoreThanItsSizeIsRefusedEarly) {
    if (!std::filesystem::exists("/proc/self/pagemap")) GTEST_SKIP() << "no /proc/self/pagemap";
    for (const std::string command : {"check", "build"}) {
        SCOPED_TRACE(command);
        const Result result = Run("timeout -k 1 20 " SONGTOOL_PATH, command + " /proc/self/pagemap");
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("/proc/self/pagemap: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("grew past the 0 bytes it said it held by more than 16 MB"), std::string::npos)
            << result.err;
    }
}

TEST_F(SongtoolInputs, ARecordingThatIsNotAFileIsASourceError) {
    ASSERT_EQ(mkfifo((Work() / "kick.wav").c_str(), 0600), 0);
    const std::string source =
        "tempo 120\n"
        "length 1 bars\n"
        "\n"
        "track kick\n"
        "  device sampler\n"
        "    sample = kick.wav\n"
        "\n"
        "track master\n"
        "  input kick\n";
    WriteFile("song.txt", std::vector<uint8_t>(source.begin(), source.end()));
    const Result result = Run("timeout -k 1 20 " SONGTOOL_PATH, "build song.txt");
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("is not a regular file"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("song.bin"));
}

}  // namespace
