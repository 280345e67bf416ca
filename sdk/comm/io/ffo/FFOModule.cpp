#include "comm/io/ffo/FFOModule.h"

#include <mutex>

#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo {

namespace {

std::mutex gModuleMutex;  // guards gStarted
bool gStarted = false;    // between a successful initialize and the next shutdown

}  // namespace

QDResult initialize() {
    std::lock_guard<std::mutex> guard(gModuleMutex);
    if (gStarted) {
        return QDError::eUnexpected;
    }
    gStarted = true;
    return QDError::eNoError;
}

void shutdown() {
    std::lock_guard<std::mutex> guard(gModuleMutex);
    gStarted = false;
}

}  // namespace comm::io::ffo
