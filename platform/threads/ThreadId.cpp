/*
 * Maps threads to kernel thread ids: gettid for the calling thread, and for another thread's
 * handle a C library lookup found at run time, else the handle's own value.
 */
#include "platform/threads/ThreadId.h"

#include <dlfcn.h>
#include <unistd.h>

namespace platform::threads {

namespace {

using HandleToId = pid_t (*)(pthread_t);

HandleToId handleToIdLookup() {
    static const HandleToId lookup = reinterpret_cast<HandleToId>(dlsym(RTLD_DEFAULT, "pthread_gettid_np"));
    return lookup;
}

}  // namespace

uint64_t currentThreadId() {
    return static_cast<uint64_t>(gettid());
}

uint64_t threadIdOf(pthread_t handle) {
    if (pthread_equal(handle, pthread_self())) {
        return currentThreadId();
    }
    if (HandleToId lookup = handleToIdLookup()) {
        pid_t id = lookup(handle);
        // Only a positive answer is taken; zero or a negative one falls through to the handle's
        // value.
        if (id > 0) {
            return static_cast<uint64_t>(id);
        }
    }
    return static_cast<uint64_t>(handle);
}

}  // namespace platform::threads
