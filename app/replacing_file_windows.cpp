#include "app/replacing_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

// On Windows: the temporary file beside the target is created with
// CreateFileW, flushed with FlushFileBuffers and moved over the target with
// MoveFileExW (MOVEFILE_REPLACE_EXISTING). A console control handler (Ctrl-C,
// Ctrl-Break, the console closing) removes the temporary files still open
// before the process ends as it would have.

namespace {

// The temporary files that the control handler must not leave behind, as
// wide names owned by the open ReplacingFile objects.
std::array<std::atomic<const wchar_t*>, ReplacingFile::kMaxOpen> pending{};
std::array<std::wstring, ReplacingFile::kMaxOpen> names;
std::mutex registry;  // for Register and Unregister, never taken by the handler
int pendingCount = 0;

BOOL WINAPI RemovePending(DWORD) {
    for (const auto& slot : pending) {
        // Opened for shared deletion: the file goes when its last handle
        // closes, which the end of the process sees to.
        if (const wchar_t* name = slot.load()) DeleteFileW(name);
    }
    return FALSE;  // on to the next handler: by default, the process ends
}

std::wstring Wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(count), L'\0');
    if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), count);
    return wide;
}

int Register(const std::wstring& temporary) {
    std::lock_guard<std::mutex> guard(registry);
    for (int i = 0; i < ReplacingFile::kMaxOpen; ++i) {
        if (pending[size_t(i)].load()) continue;
        names[size_t(i)] = temporary;
        pending[size_t(i)].store(names[size_t(i)].c_str());
        if (pendingCount++ == 0) SetConsoleCtrlHandler(RemovePending, TRUE);
        return i;
    }
    return -1;
}

void Unregister(int slot) {
    if (slot < 0) return;
    std::lock_guard<std::mutex> guard(registry);
    pending[size_t(slot)].store(nullptr);
    if (--pendingCount == 0) SetConsoleCtrlHandler(RemovePending, FALSE);
}

// A Windows error as errno, for the message.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}

}  // namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Open(const std::string& name, std::string* error) {
    Abandon();
    path = name;
    target = name;
    const std::wstring wideTarget = Wide(target);
    // A device (NUL, CON) is written through.
    const HANDLE existing = CreateFileW(wideTarget.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(existing);
        CloseHandle(existing);
        if (type != FILE_TYPE_DISK) {
            file = std::fopen(target.c_str(), "wb");
            if (!file) return Fail("cannot create the file", errno, error);
            return true;
        }
    }
    const std::filesystem::path where(wideTarget);
    const std::wstring directory = where.has_parent_path() ? where.parent_path().wstring() + L"\\" : L"";
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        const std::wstring wideName = directory + L"." + where.filename().wstring() + L"." +
                                      std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) +
                                      L".partial";
        const HANDLE handle = CreateFileW(wideName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD reason = GetLastError();
            if (reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS) continue;
            return Fail("cannot create the file", ErrnoOf(reason), error);
        }
        temporary = std::filesystem::path(wideName).string();
        wideTemporary = wideName;
        slot = Register(wideTemporary);
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (descriptor < 0) {
            CloseHandle(handle);
            return Fail("cannot write", EMFILE, error);
        }
        if (slot < 0) {
            _close(descriptor);
            return Fail("cannot write", EMFILE, error);  // Abandon removes the file
        }
        file = _fdopen(descriptor, "wb");
        if (!file) {
            const int fdopenError = errno;
            _close(descriptor);
            return Fail("cannot write", fdopenError, error);
        }
    }
    if (!file) return Fail("cannot write", EEXIST, error);
    return true;
}

bool ReplacingFile::Finish(std::string* error) {
    if (!file) return Fail("write failed", EBADF, error);
    if (std::fflush(file) != 0) return Fail("write failed", errno, error);
    if (!temporary.empty()) {
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
        if (!FlushFileBuffers(handle)) return Fail("write failed", ErrnoOf(GetLastError()), error);
    }
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) return Fail("write failed", errno, error);
    return true;
}

bool ReplacingFile::Place(std::string* error) {
    if (temporary.empty()) return true;
    if (!MoveFileExW(wideTemporary.c_str(), Wide(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail("cannot write", ErrnoOf(GetLastError()), error);
    }
    Unregister(slot);  // before the name goes
    slot = -1;
    temporary.clear();
    wideTemporary.clear();
    return true;
}

void ReplacingFile::Abandon() {
    if (file) std::fclose(file);
    file = nullptr;
    if (!wideTemporary.empty()) DeleteFileW(wideTemporary.c_str());
    Unregister(slot);  // before the name goes
    slot = -1;
    temporary.clear();
    wideTemporary.clear();
}

bool ReplacingFile::TargetDiffers() const {
    if (temporary.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    std::FILE* written = _wfopen(wideTemporary.c_str(), L"rb");
    std::FILE* held = _wfopen(Wide(target).c_str(), L"rb");
    return ContentsDiffer(written, held);
}
