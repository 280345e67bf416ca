/*
 * Sets and reads the calling thread's timer slack: setting goes through prctl, and reading prefers
 * the thread's /proc timerslack_ns file, falling back to prctl when that file cannot be read or
 * parsed.
 */
#include "platform/threads/TimerSlack.h"

#include <sys/prctl.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/sysinfo/PseudoFile.h"
#include "platform/threads/ThreadId.h"

namespace platform::threads {

int setCurrentThreadTimerSlack(std::chrono::nanoseconds slack) {
    // A negative count would wrap when cast to unsigned long, so zero and below are refused with
    // EINVAL before any call.
    if (slack.count() <= 0) {
        return EINVAL;
    }
    return ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack.count()), 0, 0, 0) == 0 ? 0 : errno;
}

std::chrono::nanoseconds currentThreadTimerSlack() {
    // prctl answers in an int, which cuts slacks beyond 2.1 s; the thread's own file has the whole value.
    std::string text;
    if (sysinfo::readPseudoFile("/proc/" + std::to_string(currentThreadId()) + "/timerslack_ns", text) == 0) {
        const std::string value = sysinfo::trimWhiteSpace(text);
        unsigned long long slack = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), slack);
        if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size()) {
            return std::chrono::nanoseconds(slack);
        }
    }
    // Read through unsigned int so that a slack of 2^31 ns or more comes back as a large count,
    // not a negative one.
    return std::chrono::nanoseconds(static_cast<unsigned int>(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)));
}

}  // namespace platform::threads
