#include "platform/threads/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace platform::threads {

namespace {

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The system name last given to this thread here; empty before the first. Giving the same name again
// costs no system call: a worker whose task names begin with its own name's first 15 bytes keeps one
// system name however many tasks it runs. A plain array, as names are given in a thread's last
// moments too.
thread_local char tGivenName[kMaxSystemNameLength + 1] = {};

}  // namespace

std::string systemNameOf(const char* name) {
    if (name == nullptr) {
        return std::string();
    }
    const size_t length = std::strlen(name);
    size_t cut = length < kMaxSystemNameLength ? length : kMaxSystemNameLength;
    // A continuation byte just past the cut means the last character would be split.
    while (cut > 0 && cut < length && isContinuationByte(name[cut])) {
        --cut;
    }
    return std::string(name, cut);
}

int setCurrentThreadSystemName(const char* name) {
    const std::string systemName = systemNameOf(name);
    if (tGivenName[0] != '\0' && systemName == tGivenName) {
        return 0;
    }
    const int error = pthread_setname_np(pthread_self(), systemName.c_str());
    if (error == 0) {
        std::memcpy(tGivenName, systemName.c_str(), systemName.size() + 1);
    }
    return error;
}

std::string currentThreadSystemName() {
    char name[kMaxSystemNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) {
        return std::string();
    }
    return std::string(name);
}

}  // namespace platform::threads
