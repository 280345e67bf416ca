/*
 * Keeps each callback under one mutex, keyed by its raw address, so remove can find it from the
 * plain pointer the library hands back; leave empties the caller's store pointer before removing.
 */
#include "vantor/auth/CallbackStore.h"

#include "qdrt/threads/QDMutexLock.h"

namespace vantor::auth {

void CallbackStore::add(const std::shared_ptr<ICallback>& callback) {
    QDMutexLock hold(_lock);
    // emplace leaves an entry already at the same address untouched, so a second add of one
    // callback is a no-op.
    _callbacks.emplace(callback.get(), callback);
}

void CallbackStore::remove(const ICallback* callback) {
    // Released outside the lock: the last reference may destroy a wrapper, which may release more.
    std::shared_ptr<ICallback> leaving;
    QDMutexLock hold(_lock);
    const auto found = _callbacks.find(callback);
    if (found != _callbacks.end()) {
        leaving = std::move(found->second);
        _callbacks.erase(found);
    }
    static_cast<void>(hold.unlock());
}

void CallbackStore::leave(std::shared_ptr<CallbackStore>& held, const ICallback* callback) {
    // held is moved from first, so a second leave with the same variable finds it empty and does
    // nothing.
    if (const std::shared_ptr<CallbackStore> store = std::move(held)) {
        store->remove(callback);
    }
}

size_t CallbackStore::size() const {
    QDMutexLock hold(_lock);
    return _callbacks.size();
}

}  // namespace vantor::auth
