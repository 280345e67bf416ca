// Test helper: how many threads this process runs, in all or carrying a system name (the first 15
// bytes of their name, as /proc shows it), to watch pool workers come and go. For test programs only.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace sockets::jinet::testing {

// -1 when the process's thread list cannot be read.
inline int countThreadsNamed(const std::string& systemName) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == systemName) {
            ++count;
        }
    }
    closedir(tasks);
    return count;
}

// -1 when the process's thread list cannot be read.
inline int countThreads() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(tasks);
    return count;
}

}  // namespace sockets::jinet::testing
