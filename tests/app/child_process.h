#pragma once

// Test helpers for running the programs under test: a child process that is
// always reaped (and killed by its pid if it outlives the test), a private
// temporary folder, and small file utilities.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own under the system's temporary folder, mode 700,
// removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "app_test.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / name; }

    std::filesystem::path path;
};

// One program run with extra environment variables, standard input from
// /dev/null and its output into files. Killed (SIGKILL, by pid) and reaped
// when the object goes if it has not ended by then.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& stdoutPath, const std::filesystem::path& stderrPath) {
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment) merged[name] = value;
        std::vector<std::string> envText;
        for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
        std::vector<char*> envPointers;
        for (std::string& text : envText) envPointers.push_back(text.data());
        envPointers.push_back(nullptr);
        std::vector<std::string> args = argv;
        std::vector<char*> argPointers;
        for (std::string& arg : args) argPointers.push_back(arg.data());
        argPointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid > 0; }
    // The wait status once the process has ended within the timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid > 0 && !status) {
            int raw = 0;
            const pid_t got = waitpid(pid, &raw, WNOHANG);
            if (got == pid) {
                status = raw;
            } else if (got < 0 || std::chrono::steady_clock::now() >= deadline) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return status;
    }
    void Signal(int signal) const {
        if (pid > 0 && !status) kill(pid, signal);
    }

    pid_t pid = -1;
    std::optional<int> status;
};

// Runs a program to its end (at most timeout) and returns its wait status.
inline std::optional<int> Run(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& environment,
                              const std::filesystem::path& stdoutPath, const std::filesystem::path& stderrPath,
                              std::chrono::milliseconds timeout) {
    ChildProcess child(argv, environment, stdoutPath, stderrPath);
    return child.Wait(timeout);
}

}  // namespace test
