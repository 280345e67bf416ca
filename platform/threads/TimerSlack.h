// A thread's timer slack: how much later than asked the system may end the thread's timed waits, so that
// it can serve several wake-ups with one. Linux keeps it per thread (prctl PR_SET_TIMERSLACK); a new
// thread starts with its creator's. Callable from any thread, for the calling thread.
#pragma once

#include <chrono>

namespace platform::threads {

// Gives the calling thread slack (above zero; zero would restore the thread's default). 0, or the
// system's error.
int setCurrentThreadTimerSlack(std::chrono::nanoseconds slack);

// The calling thread's timer slack, from its /proc entry (prctl's answer cuts values beyond 2.1 s, and is
// taken only without that entry).
std::chrono::nanoseconds currentThreadTimerSlack();

}  // namespace platform::threads
