#include "tests/plugins/lock_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

std::atomic<int64_t> locks{0};

}  // namespace

int64_t lock_counter::Locks() { return locks.load(); }

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    // Found on the first call, without a guarded static (its guard may lock).
    static std::atomic<Lock> real{nullptr};
    Lock lock = real.load();
    if (!lock) {
        lock = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        real.store(lock);
    }
    locks.fetch_add(1);
    return lock(mutex);
}
