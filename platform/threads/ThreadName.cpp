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

// The bytes of name that make its system name: its first kMaxSystemNameLength bytes, less any
// character cut in two.
size_t systemNameLength(const char* name) {
    const size_t length = strnlen(name, kMaxSystemNameLength + 1);
    size_t cut = length < kMaxSystemNameLength ? length : kMaxSystemNameLength;
    // A continuation byte just past the cut means the last character would be split.
    while (cut > 0 && cut < length && isContinuationByte(name[cut])) {
        --cut;
    }
    return cut;
}

}  // namespace

std::string systemNameOf(const char* name) {
    return name == nullptr ? std::string() : std::string(name, systemNameLength(name));
}

int setCurrentThreadSystemName(const char* name) {
    // A worker is renamed around every task: the name is measured and compared in place, without
    // a string made for it.
    const char* const text = name == nullptr ? "" : name;
    const size_t length = systemNameLength(text);
    if (tGivenName[0] != '\0' && std::strncmp(tGivenName, text, length) == 0 && tGivenName[length] == '\0') {
        return 0;
    }
    char systemName[kMaxSystemNameLength + 1];
    std::memcpy(systemName, text, length);
    systemName[length] = '\0';
    const int error = pthread_setname_np(pthread_self(), systemName);
    if (error == 0) {
        std::memcpy(tGivenName, systemName, length + 1);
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
