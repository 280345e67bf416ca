// Test helper: how many threads this process runs, in all or carrying a system name (the first 15
// bytes of their name, as /proc shows it), to watch pool workers come and go, and waits for those that
// were joined to leave the list. For test programs only.
#pragma once

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace sockets::jinet::testing {

// How many of the process's threads have a system name that fits(name); -1 when the thread list cannot
// be read.
template <class Fits>
int countThreadsWhere(Fits fits) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (entry->d_name[0] != '.' && std::getline(comm, name) && fits(name)) {
            ++count;
        }
    }
    closedir(tasks);
    return count;
}

// -1 when the process's thread list cannot be read.
inline int countThreadsNamed(const std::string& systemName) {
    return countThreadsWhere([&](const std::string& name) { return name == systemName; });
}

// Threads whose system name begins with prefix, as a worker's does while it runs a task (the runtime
// names it "<thread>(<task>)..." meanwhile); -1 when the thread list cannot be read.
inline int countThreadsNamedLike(const std::string& prefix) {
    return countThreadsWhere([&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

// -1 when the process's thread list cannot be read.
inline int countThreads() {
    return countThreadsWhere([](const std::string&) { return true; });
}

// Whether holds() comes true, asking again for at most timeout: a thread that has been joined is still
// listed for a moment, while the system finishes it, so a count right after a stop may still see it.
template <class Holds>
bool threadListHoldsWithin(Holds holds, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Whether no thread's system name begins with prefix, waiting at most timeout for the last to go.
inline bool noThreadNamedLikeWithin(const std::string& prefix,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return threadListHoldsWithin([&] { return countThreadsNamedLike(prefix) == 0; }, timeout);
}

// Whether the process runs at most limit threads, waiting at most timeout for those over it to go.
inline bool threadsAtMostWithin(int limit, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return threadListHoldsWithin([&] { return countThreads() <= limit; }, timeout);
}

}  // namespace sockets::jinet::testing
