/*
 * Keeps network instances in one map under a single mutex. getOrCreate serves ids of 0 and above,
 * createWithNewId hands out -1, -2 and so on from a counter, and find and remove only look up and
 * drop. Because the two ranges never meet, a caller's id cannot take a handed-out slot.
 */
#include "sockets/jinet/interface/JInetSessionContainer.h"

#include <new>
#include <utility>

#include "qdrt/threads/QDMutexLock.h"

namespace sockets::jinet {

JInetInstancePtr JInetSessionContainer::getOrCreate(int32_t id) {
    if (id < 0) {
        return nullptr;
    }
    QDMutexLock lock(mutex_);
    const auto found = instances_.find(id);
    if (found != instances_.end()) {
        return found->second;
    }
    // Allocated while the lock is held, so two callers asking for the same new id end up with one
    // instance.
    const JInetInstancePtr instance(new (std::nothrow) JInetInstance());
    if (instance != nullptr) {
        instances_.emplace(id, instance);
    }
    return instance;
}

JInetInstancePtr JInetSessionContainer::createWithNewId(int32_t& id) {
    // Allocated before taking the lock; on failure nextId_ is not used up.
    const JInetInstancePtr instance(new (std::nothrow) JInetInstance());
    if (instance == nullptr) {
        return nullptr;
    }
    QDMutexLock lock(mutex_);
    id = nextId_--;
    instances_.emplace(id, instance);
    return instance;
}

JInetInstancePtr JInetSessionContainer::find(int32_t id) {
    QDMutexLock lock(mutex_);
    const auto found = instances_.find(id);
    return found == instances_.end() ? nullptr : found->second;
}

void JInetSessionContainer::remove(int32_t id) {
    // Released after the lock: a leaving instance waits for its credentials prompts to end.
    JInetInstancePtr leaving;
    QDMutexLock lock(mutex_);
    const auto found = instances_.find(id);
    if (found != instances_.end()) {
        leaving = std::move(found->second);
        instances_.erase(found);
    }
}

}  // namespace sockets::jinet
