// songtool parameters [DOC.md]: the devices' parameter tables in Markdown,
// written from the devices' own descriptions; with DOC.md, the tables
// between its markers are rewritten in place (docs/song-format.md's).
#include <cstdio>
#include <string>
#include <vector>

#include "app/replacing_file.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/parameter_docs.h"
#include "tools/songtool/exit_code.h"

// With no arguments, every table goes to standard output; with one path, the file's text is
// refreshed and written back only when it changes; any other count of arguments shows the usage.
int ParametersCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs(ParameterDocs::AllTables().c_str(), stdout);
        return kExitOk;
    }
    if (args.size() != 1) return kExitShowUsage;
    const std::string& path = args[0];
    std::vector<uint8_t> bytes;
    std::string error;
    const InputFile::Result result = InputFile::Read(path, &bytes, &error);
    if (result != InputFile::Result::Read) {
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), error.c_str());
        // IsBadInput separates a read refused for the file's content from one the system failed,
        // and they exit with different codes.
        return InputFile::IsBadInput(result) ? kExitBadInput : kExitSystemFailure;
    }
    const std::string document(bytes.begin(), bytes.end());
    const std::string refreshed = ParameterDocs::Refreshed(document);
    // When the refreshed text matches the document, nothing is written and the file is left as it
    // is.
    if (refreshed == document) {
        std::printf("%s: the parameter tables are up to date\n", path.c_str());
        return kExitOk;
    }
    ReplacingFile file;
    // Commit is reached only after Open and a full fwrite both succeed; a failure with no message
    // is reported as the path's write failure.
    if (!file.Open(path, &error) ||
        std::fwrite(refreshed.data(), 1, refreshed.size(), file.Stream()) != refreshed.size() || !file.Commit(&error)) {
        std::fprintf(stderr, "songtool: %s\n", error.empty() ? (path + ": write failed").c_str() : error.c_str());
        return kExitSystemFailure;
    }
    std::printf("%s: parameter tables refreshed\n", path.c_str());
    return kExitOk;
}
