/*
 * Tests ReplacingFile in real temporary directories. Open creates a new file beside the target and
 * Stream gives its stdio stream. Commit puts that file in the target's place. Destroying the
 * object without Commit, or ending the process with a terminating signal, leaves only the target
 * as it was. Links are followed and kept, fifos and devices are written through, and failures name
 * the path and the system's reason.
 */
#include "app/replacing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/child_process.h"

namespace {

// Sorts the names so lists compare regardless of directory order; a leftover temporary file shows
// up as an extra name.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// True only if fwrite took every byte, which with stdio buffering need not mean the bytes reached
// the file.
bool WriteText(ReplacingFile& file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file.Stream()) == text.size();
}

// Keeps only the permission bits, dropping the file type. A failed stat leaves the zeroed struct,
// so the result is 0.
mode_t Mode(const std::filesystem::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(ReplacingFile, TheTargetChangesOnlyWhenTheFileIsComplete) {
    test::TempDir dir;
    test::WriteFile(dir / "song.wav", "what the user had");
    // A mode other than the default, so the check after Commit shows it was carried over to the
    // replacement.
    chmod((dir / "song.wav").c_str(), 0640);
    ReplacingFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "song.wav").string(), &error)) << error;
    ASSERT_TRUE(WriteText(file, "the new song"));
    // Flushing puts the new text in the temporary file first, so the next check proves the target
    // is untouched until Commit.
    std::fflush(file.Stream());
    EXPECT_EQ(test::ReadFile(dir / "song.wav"), "what the user had");
    EXPECT_EQ(Listing(dir.path).size(), 2u) << "the new file is written beside the target";
    ASSERT_TRUE(file.Commit(&error)) << error;
    EXPECT_EQ(test::ReadFile(dir / "song.wav"), "the new song");
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"song.wav"});
    EXPECT_EQ(Mode(dir / "song.wav"), 0640u) << "a replaced file keeps its permissions";
}

// A target name as long as the file system takes (255 bytes) has a
// temporary name beside it: its own suffix once made it too long. Two such
// names alike in their first 240 bytes, open at once, stay apart.
TEST(ReplacingFile, TheLongestNamesTheFileSystemTakesCanBeWritten) {
    const std::string twoBytes = "\xC3\xA9";  // é
    std::string accented;                     // 252 bytes: the cut falls inside a character or beside one
    for (int k = 0; k < 126; ++k) accented += twoBytes;
    // The lengths are 240, 255, 255 and 255 bytes. The two accented names place their two-byte
    // characters at opposite byte parity, so any fixed cut falls inside a character for one and
    // between characters for the other.
    const std::string names[] = {std::string(240, 'a'), std::string(251, 'b') + ".wav", accented + "cde",
                                 "x" + accented + "de"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        test::TempDir dir;
        const std::filesystem::path first = dir / name;
        std::string second = name;
        // The second target differs from the first only in its last byte.
        second.back() = 'z';
        test::WriteFile(first, "what the user had");
        ReplacingFile one;
        // Both stay open at once, so their two temporary files must coexist in the same directory.
        ReplacingFile two;
        std::string error;
        ASSERT_TRUE(one.Open(first.string(), &error)) << error;
        ASSERT_TRUE(two.Open((dir / second).string(), &error)) << error;
        ASSERT_TRUE(WriteText(one, "one"));
        ASSERT_TRUE(WriteText(two, "two"));
        ASSERT_TRUE(one.Commit(&error)) << error;
        ASSERT_TRUE(two.Commit(&error)) << error;
        EXPECT_EQ(test::ReadFile(first), "one");
        EXPECT_EQ(test::ReadFile(dir / second), "two");
        std::vector<std::string> expected = {name, second};
        std::sort(expected.begin(), expected.end());
        // Exactly the two targets remain, so no temporary file survived either Commit.
        EXPECT_EQ(Listing(dir.path), expected);
    }
}

TEST(ReplacingFile, AnAbandonedFileLeavesNothingBehind) {
    test::TempDir dir;
    test::WriteFile(dir / "song.wav", "what the user had");
    {
        // Leaves scope without Commit, so destruction alone must remove the half-written file.
        ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.Open((dir / "song.wav").string(), &error)) << error;
        ASSERT_TRUE(WriteText(file, "half a so"));
    }
    EXPECT_EQ(test::ReadFile(dir / "song.wav"), "what the user had");
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"song.wav"});
}

TEST(ReplacingFile, ANewFileGetsTheUsualPermissions) {
    test::TempDir dir;
    // A known mask of 022 makes the expected 0644 independent of the caller's umask; the old mask
    // is restored before the check.
    const mode_t mask = umask(022);
    ReplacingFile file;
    std::string error;
    ASSERT_TRUE(file.Open((dir / "new.wav").string(), &error)) << error;
    ASSERT_TRUE(file.Commit(&error)) << error;
    umask(mask);
    EXPECT_EQ(Mode(dir / "new.wav"), 0644u);
}

TEST(ReplacingFile, ALinkIsFollowedAndKept) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "real");
    test::WriteFile(dir / "real" / "song.wav", "old");
    std::filesystem::create_symlink("real/song.wav", dir / "link.wav");
    // This link points at a file that does not exist yet, so Commit must create real/new.wav
    // through it.
    std::filesystem::create_symlink("real/new.wav", dir / "dangling.wav");
    for (const char* name : {"link.wav", "dangling.wav"}) {
        ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.Open((dir / name).string(), &error)) << error;
        ASSERT_TRUE(WriteText(file, name));
        ASSERT_TRUE(file.Commit(&error)) << error;
        // Commit must not swap the link for a regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(test::ReadFile(dir / "real" / "song.wav"), "link.wav");
    EXPECT_EQ(test::ReadFile(dir / "real" / "new.wav"), "dangling.wav");
    // Only the two link targets are in real/, so no temporary file remains beside them.
    EXPECT_EQ(Listing(dir / "real"), (std::vector<std::string>{"new.wav", "song.wav"}));
}

TEST(ReplacingFile, WhatIsNotARegularFileIsWrittenThroughNotReplaced) {
    test::TempDir dir;
    const std::filesystem::path fifo = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a fifo for writing blocks until a reader opens the other end, so a separate thread
    // reads it while Open runs.
    std::thread reader([&] { received = test::ReadFile(fifo); });
    {
        ReplacingFile file;
        std::string error;
        EXPECT_TRUE(file.Open(fifo.string(), &error)) << error;
        EXPECT_TRUE(WriteText(file, "through the pipe"));
        EXPECT_TRUE(file.Commit(&error)) << error;
    }
    // The reader sees end of file only once the write end is closed, so join waits until the
    // file's scope has ended.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"pipe.wav"});

    // /dev/null covers a character device: it is written through and is still a device afterwards.
    if (std::filesystem::exists("/dev/null")) {
        ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.Open("/dev/null", &error)) << error;
        EXPECT_TRUE(WriteText(file, "gone"));
        EXPECT_TRUE(file.Commit(&error)) << error;
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }
}

// Links that lead to each other name no file: opening fails and both stay.
TEST(ReplacingFile, ALoopOfLinksIsRefusedAndKept) {
    test::TempDir dir;
    std::filesystem::create_symlink("b.wav", dir / "a.wav");
    std::filesystem::create_symlink("a.wav", dir / "b.wav");
    ReplacingFile file;
    std::string error;
    EXPECT_FALSE(file.Open((dir / "a.wav").string(), &error));
    // The message is the path, a fixed phrase, and the system's text for the link loop.
    EXPECT_EQ(error, (dir / "a.wav").string() + ": cannot create the file: Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.wav"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "b.wav"));
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(ReplacingFile, AFailureNamesThePathAndKeepsTheTarget) {
    test::TempDir dir;
    ReplacingFile file;
    std::string error;
    const std::string missing = (dir / "no-folder" / "out.wav").string();
    EXPECT_FALSE(file.Open(missing, &error));
    EXPECT_EQ(error, missing + ": cannot create the file: No such file or directory");
}

// A terminating signal in the middle of writing removes the temporary file
// and still ends the program by that signal.
TEST(ReplacingFile, ATerminatingSignalRemovesTheTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        test::TempDir dir;
        test::WriteFile(dir / "song.wav", "what the user had");
        // Forking lets the signal end only the child, while the parent inspects the directory
        // afterwards.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplacingFile file;
            std::string error;
            if (!file.Open((dir / "song.wav").string(), &error)) _exit(3);
            WriteText(file, "half a so");
            std::fflush(file.Stream());
            // The signal's default action must still end the process, after the temporary file has
            // been removed.
            raise(signal);
            _exit(4);  // not reached: the signal ends the program
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Shows the exit code if the child ended by _exit instead of by the signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(test::ReadFile(dir / "song.wav"), "what the user had");
        EXPECT_EQ(Listing(dir.path), std::vector<std::string>{"song.wav"});
    }
}

}  // namespace
