// The only owner of an authoriser object's one-shot wrappers from the moment the library accepted their
// request until they have answered: the library holds them through plain pointers. One store per
// authoriser object; the wrappers hold it weakly. Any thread: add and remove take its lock.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "qdrt/threads/QDThreadMutex.h"
#include "vantor/auth/ICallback.h"

namespace vantor::auth {

class CallbackStore {
public:
    virtual ~CallbackStore() = default;
    // Keeps callback; one already kept is not added twice.
    virtual void add(const std::shared_ptr<ICallback>& callback);
    // Lets callback go, by address, after the lock is given back; an absent one is ignored.
    virtual void remove(const ICallback* callback);
    // remove on store, when it still exists: how a one-shot wrapper leaves after its answer.
    static void leave(const std::weak_ptr<CallbackStore>& store, const ICallback* callback);
    // The callbacks kept now.
    size_t size() const;

private:
    mutable QDThreadMutex _lock;
    std::map<const ICallback*, std::shared_ptr<ICallback>> _callbacks;  // by address; guarded by _lock
};

}  // namespace vantor::auth
