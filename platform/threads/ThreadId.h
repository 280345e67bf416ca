// The operating system's number for a thread: on Linux the kernel's thread id (gettid), stable for the
// thread's life and the number that ps, top and /proc show. Stateless; callable from any thread.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace platform::threads {

// The calling thread's kernel id; never 0.
uint64_t currentThreadId();

// The kernel id of the thread behind handle. For the calling thread's own handle this is currentThreadId();
// for another thread it needs the C library's handle-to-id lookup, looked up at run time because older C
// libraries lack it; without it the answer is the handle's own value.
uint64_t threadIdOf(pthread_t handle);

}  // namespace platform::threads
