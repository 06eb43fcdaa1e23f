#pragma once

// Runs the built songtool and player in a fresh scratch folder and reads
// back what they wrote.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/song_data.h"

class ToolFixture : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        std::string out;  // stdout
        std::string err;  // stderr
    };

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "songtool-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir = pattern;
        // The outputs live one level down, so the folder listing holds only
        // what the program under test wrote.
        std::filesystem::create_directory(dir / "work");
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }

    // Runs "program arguments" inside work/ (arguments are passed to the
    // shell as written). stdin is empty; stdout goes to stdoutTo if given.
    Result Run(const std::string& program, const std::string& arguments, const std::string& stdoutTo = "") const {
        const std::string out = stdoutTo.empty() ? (dir / "stdout").string() : stdoutTo;
        const std::string command = "cd '" + Work().string() + "' && " + program + " " + arguments + " </dev/null >'" +
                                    out + "' 2>'" + (dir / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = stdoutTo.empty() ? ReadText(dir / "stdout") : "";
        result.err = ReadText(dir / "stderr");
        return result;
    }
    Result Songtool(const std::string& arguments) const { return Run(SONGTOOL_PATH, arguments); }
    Result Player(const std::string& arguments) const { return Run(PLAYER_PATH, arguments); }
    // For arguments that select real-time playback: where a sound device
    // exists, the song would otherwise play to its end.
    Result PlayerStopped(const std::string& arguments) const { return Run("timeout -k 2 20 " PLAYER_PATH, arguments); }

    std::filesystem::path Work() const { return dir / "work"; }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(Work() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
    std::vector<uint8_t> ReadFile(const std::string& name) const {
        std::ifstream in(Work() / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(Work() / name));
    }
    // The names in work/, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Work())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::vector<uint8_t> EmbeddedSong() { return std::vector<uint8_t>(kSongData, kSongData + kSongSize); }

    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir;
};
