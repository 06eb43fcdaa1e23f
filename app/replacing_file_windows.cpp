#include "app/replacing_file_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "app/replacing_file.h"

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

namespace replacing_file_system {

Existing Inspect(const std::string& path) {
    Existing existing;
    existing.target = path;  // a link is replaced, not followed
    // A device (NUL, CON) is written through.
    const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        existing.exists = true;
        existing.writeThrough = GetFileType(handle) != FILE_TYPE_DISK;
        CloseHandle(handle);
    }
    return existing;
}

Created CreateBeside(const std::string& name, const Existing& /*existing*/, int* slot) {
    const std::wstring wideName = Wide(name);
    const HANDLE handle = CreateFileW(wideName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {nullptr, false, ErrnoOf(GetLastError())};
    *slot = Register(wideName);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return {nullptr, true, EMFILE};
    }
    if (*slot < 0) {
        _close(descriptor);
        return {nullptr, true, EMFILE};
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) {
        const int fdopenError = errno;
        _close(descriptor);
        return {nullptr, true, fdopenError};
    }
    return {file, true, 0};
}

void Unregister(int slot) {
    if (slot < 0) return;
    std::lock_guard<std::mutex> guard(registry);
    pending[size_t(slot)].store(nullptr);
    if (--pendingCount == 0) SetConsoleCtrlHandler(RemovePending, FALSE);
}

int ProcessId() { return int(GetCurrentProcessId()); }

int Flush(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return FlushFileBuffers(handle) ? 0 : ErrnoOf(GetLastError());
}

int RenameOver(const std::string& from, const std::string& to) {
    const bool moved =
        MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return moved ? 0 : ErrnoOf(GetLastError());
}

void Remove(const std::string& name) { DeleteFileW(Wide(name).c_str()); }

}  // namespace replacing_file_system
