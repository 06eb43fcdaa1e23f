#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Whole files written by songtool build and dump: a file appears complete or
// not at all (written beside its place, then renamed over it). And the rule
// every command follows before it replaces a file, so that nothing the user
// had is lost by surprise:
// - a file the command reads from (the song, a recording or names file it
//   was built with) is never replaced;
// - a file the user did not name (a default output name, a sampler's WAV
//   beside a dump, a stem) is replaced only where its content is the same.
// --force (OutputFile::force) lifts both.
class OutputFile {
public:
    // False with "path: reason" in *error; nothing is left behind.
    static bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string* error);
    // Whether both paths name one existing file.
    static bool Same(const std::string& a, const std::string& b);

    // Why path must be kept (a message that says how to proceed), or empty
    // if it may be replaced. inputs: the files the command reads; named:
    // whether the user gave path; differs: whether path holds a file whose
    // content differs from what would be written.
    static std::string Keep(const std::string& path, const std::vector<std::string>& inputs, bool named, bool differs);
    // Whether path holds a regular file whose content is not bytes.
    static bool Differs(const std::string& path, std::span<const uint8_t> bytes);

    static inline bool force = false;  // --force
};
