#include "app/replacing_file_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/replacing_file.h"

namespace {

// The temporary files that a terminating signal must not leave behind: each
// slot points at the name held by an open ReplacingFile. The handler only
// reads these slots and calls unlink, sigaction and raise, which are safe in
// a signal handler.
constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<std::atomic<const char*>, ReplacingFile::kMaxOpen> pending{};
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> installed{};
int pendingCount = 0;
// While a file is being written, the file size limit (ulimit -f) makes a
// write fail with EFBIG, which the writer reports like a full disk, instead
// of ending the program by SIGXFSZ with the temporary file left behind.
struct sigaction previousSizeAction {};
bool sizeSignalIgnored = false;

void RemovePendingAndResignal(int signal) {
    for (const auto& slot : pending) {
        if (const char* name = slot.load()) unlink(name);
    }
    // Put back what was there before and let the signal take that course:
    // it is blocked while this handler runs, so it arrives on return.
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] == signal && installed[i]) sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

void InstallHandlers() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        installed[i] = false;
        // A signal ignored when we started (nohup) stays ignored.
        if (sigaction(kSignals[i], nullptr, &previousActions[i]) != 0 || previousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndResignal;
        sigemptyset(&action.sa_mask);
        installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sizeSignalIgnored = sigaction(SIGXFSZ, &ignore, &previousSizeAction) == 0;
}

void RestoreHandlers() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (installed[i]) sigaction(kSignals[i], &previousActions[i], nullptr);
        installed[i] = false;
    }
    if (sizeSignalIgnored) sigaction(SIGXFSZ, &previousSizeAction, nullptr);
    sizeSignalIgnored = false;
}

// Registers a temporary file's name, which must stay where it is until
// Unregister, for removal on a signal; -1 if all slots are taken.
int Register(const std::string& temporary) {
    for (int i = 0; i < ReplacingFile::kMaxOpen; ++i) {
        if (pending[size_t(i)].load()) continue;
        pending[size_t(i)].store(temporary.c_str());
        if (pendingCount++ == 0) InstallHandlers();
        return i;
    }
    return -1;
}

// The path with every symbolic link along its last component followed, so
// that replacing it replaces the file the link names. (A loop of links is
// refused before this.)
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = link.is_absolute() ? link.string() : (std::filesystem::path(path).parent_path() / link).string();
    }
    return path;
}

}  // namespace

namespace replacing_file_system {

Existing Inspect(const std::string& path) {
    Existing existing;
    struct stat status {};
    existing.exists = stat(path.c_str(), &status) == 0;  // through every link, as opening it goes
    if (!existing.exists && errno == ELOOP) {
        existing.error = ELOOP;
        return existing;
    }
    existing.writeThrough = existing.exists && !S_ISREG(status.st_mode);
    existing.target = existing.writeThrough ? path : FollowLinks(path);
    // A new file gets the usual permissions (0666 less the umask); a
    // replaced one keeps its own.
    existing.mode = existing.exists ? (status.st_mode & 07777) : 0666;
    return existing;
}

Created CreateBeside(const std::string& name, const Existing& existing, int* slot) {
    // The name is registered only once the file is ours, and no signal may
    // come between the two.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int signal : kSignals) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(existing.mode));
    const int reason = errno;
    if (descriptor >= 0) *slot = Register(name);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor < 0) return {nullptr, false, reason};
    if (*slot < 0) {
        close(descriptor);
        return {nullptr, true, EMFILE};
    }
    if (existing.exists) fchmod(descriptor, mode_t(existing.mode));  // the umask may have narrowed it
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        const int fdopenError = errno;
        close(descriptor);
        return {nullptr, true, fdopenError};
    }
    return {file, true, 0};
}

void Unregister(int slot) {
    if (slot < 0) return;
    pending[size_t(slot)].store(nullptr);
    if (--pendingCount == 0) RestoreHandlers();
}

int ProcessId() { return int(getpid()); }

int Flush(std::FILE* file) { return fsync(fileno(file)) == 0 ? 0 : errno; }

int RenameOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void Remove(const std::string& name) { unlink(name.c_str()); }

}  // namespace replacing_file_system
