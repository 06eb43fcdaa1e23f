#include "app/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/replacing_file_system.h"

// The platform's part sits behind replacing_file_system.h.
namespace platform = replacing_file_system;

namespace {

// The longest file name in bytes that the file systems in use take
// (NAME_MAX on Linux; Windows counts 255 UTF-16 units, never fewer than
// the bytes here).
constexpr size_t kLongestName = 255;

// .NAME.PID-ATTEMPT.partial, with NAME cut short (at a whole UTF-8
// character) where the whole would be longer than a file name may be: any
// name the file system takes for the target has a temporary name beside it.
// The process and attempt keep it unique.
std::string TemporaryName(const std::string& name, const std::string& process, int attempt) {
    // Built with append: GCC's -Wrestrict misfires on a literal plus a temporary string.
    std::string suffix = ".";
    suffix.append(process).append("-").append(std::to_string(attempt)).append(".partial");
    size_t kept = std::min(name.size(), kLongestName - 1 - suffix.size());
    if (kept < name.size()) {
        while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
    }
    std::string hidden = ".";
    hidden.append(name, 0, kept).append(suffix);
    return hidden;
}

}  // namespace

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
    const std::string process = std::to_string(platform::ProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (where.parent_path() / TemporaryName(where.filename().string(), process, attempt)).string();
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
