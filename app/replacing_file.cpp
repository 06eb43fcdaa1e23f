#include "app/replacing_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/replacing_file_system.h"

// The platform's part sits behind replacing_file_system.h.
namespace platform = replacing_file_system;

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Open(const std::string& name, std::string* error) {
    Abandon();
    path = name;
    const platform::Existing existing = platform::Inspect(name);
    // A loop of links names no file: refused, so that no link is replaced.
    if (existing.error != 0) return Fail("cannot create the file", existing.error, error);
    target = existing.target;
    if (existing.writeThrough) {
        // Through the name as given: /dev/stdout leads through the kernel's
        // own link (/proc/self/fd/1) to a pipe that no path names.
        file = std::fopen(name.c_str(), "wb");
        if (!file) return Fail("cannot create the file", errno, error);
        return true;
    }
    const std::filesystem::path where(target);
    // .NAME.PID-ATTEMPT.partial
    const std::string process = std::to_string(platform::ProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = ".";
        hidden.append(where.filename().string()).append(".").append(process).append("-");
        hidden.append(std::to_string(attempt)).append(".partial");
        temporary = (where.parent_path() / hidden).string();
        const platform::Created created = platform::CreateBeside(temporary, existing, &slot);
        if (!created.created) temporary.clear();  // not ours: never removed
        if (created.file) {
            file = created.file;
            return true;
        }
        if (!created.created && created.error == EEXIST) continue;
        return Fail(created.created ? "cannot write" : "cannot create the file", created.error, error);
    }
    return Fail("cannot write", EEXIST, error);
}

bool ReplacingFile::Finish(std::string* error) {
    if (!file) return Fail("write failed", EBADF, error);
    if (std::fflush(file) != 0) return Fail("write failed", errno, error);
    if (!temporary.empty()) {
        if (const int reason = platform::Flush(file)) return Fail("write failed", reason, error);
    }
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) return Fail("write failed", errno, error);
    return true;
}

bool ReplacingFile::Place(std::string* error) {
    if (temporary.empty()) return true;
    if (const int reason = platform::RenameOver(temporary, target)) return Fail("cannot write", reason, error);
    platform::Unregister(slot);  // before the name goes
    slot = -1;
    temporary.clear();
    return true;
}

void ReplacingFile::Abandon() {
    if (file) std::fclose(file);
    file = nullptr;
    if (!temporary.empty()) platform::Remove(temporary);
    platform::Unregister(slot);  // before the name goes
    slot = -1;
    temporary.clear();
}

bool ReplacingFile::Fail(const std::string& what, int reason, std::string* message) {
    *message = path + ": " + what + ": " + std::strerror(reason);
    Abandon();
    return false;
}
