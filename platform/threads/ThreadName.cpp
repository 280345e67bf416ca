#include "platform/threads/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace platform::threads {

namespace {

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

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
    return pthread_setname_np(pthread_self(), systemNameOf(name).c_str());
}

std::string currentThreadSystemName() {
    char name[kMaxSystemNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) {
        return std::string();
    }
    return std::string(name);
}

}  // namespace platform::threads
