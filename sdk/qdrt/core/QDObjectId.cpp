#include "qdrt/core/QDObjectId.h"

#include <unistd.h>

#include <atomic>

#include "qdrt/core/QDResultCode.h"

namespace {

// The last identifier handed out; the first object takes the value below the start.
std::atomic<uint32_t> lastObjectId{0xFFFFFFFFu};

}  // namespace

QDObjectId<void>::QDObjectId() : id_(lastObjectId.fetch_sub(1u, std::memory_order_relaxed) - 1u) {}

void* QDObjectId<void>::getRemoteAdapter() const {
    return nullptr;
}

QDResult QDObjectId<void>::isInProcess() const {
    return QDStatus::eYes;
}

uint32_t QDObjectId<void>::getObjectId() const {
    return id_;
}

uint32_t QDObjectId<void>::getProcessId() const {
    return static_cast<uint32_t>(::getpid());
}

void* QDObjectId<void>::getRemoteContext() const {
    return nullptr;
}
