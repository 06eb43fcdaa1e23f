#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "song_file/song_check.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/source_error.h"

// Turns a parsed song source into song data: resolves track, pattern and
// device names, places the notes in samples, converts parameter values to
// their stored form and encodes or copies the sampler recordings. The same
// source always gives the same bytes.
class CompileContext;

class SongCompiler {
public:
    // Reads a whole file (a sampler's recording); false with the reason.
    using FileReader = std::function<bool(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)>;

    // Recording paths are taken relative to directory (unless absolute).
    // With warnings, also gathers what SongWarnings finds ("warning: ...")
    // and notes of what the build did to recordings ("note: ..."), in
    // source order; they never change the bytes.
    // The song built must pass SongCheck with the memory limit given; with
    // checked, that check is handed back, so that the bytes are not checked
    // again.
    static bool Compile(const SongSource& song, const std::string& directory, const FileReader& readFile,
                        std::vector<uint8_t>* data, SourceError* error, std::vector<SourceError>* warnings = nullptr,
                        int64_t maxMemory = SongCheck::kDefaultMaxMemory, std::optional<SongCheck>* checked = nullptr);

    // Parse, then Compile.
    static bool Build(std::string_view text, const std::string& directory, const FileReader& readFile,
                      std::vector<uint8_t>* data, SourceError* error, std::vector<SourceError>* warnings = nullptr);

    // A FileReader for the file system.
    static bool ReadFromDisk(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

private:
    // Fails at the device or track the check names.
    static bool Unplayable(const SongCheck& check, CompileContext* context);
};
