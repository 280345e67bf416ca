// The only owner of an authoriser object's one-shot wrappers from just before their request is made
// (until the library refuses it) until they have answered: the library holds them through plain pointers. One
// store per authoriser object, which holds it, and so does each wrapper until its one callback: a request
// runs to its end when the host lets go of the authoriser object, and the library still calls its wrapper, at
// the latest at its stop. Any thread: add and remove take its lock.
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
    // How a one-shot wrapper leaves after its answer: remove on held, the store it kept, which it then
    // lets go of (the store goes after the remove when the authoriser object went before).
    static void leave(std::shared_ptr<CallbackStore>& held, const ICallback* callback);
    // The callbacks kept now.
    size_t size() const;

private:
    mutable QDThreadMutex _lock;
    std::map<const ICallback*, std::shared_ptr<ICallback>> _callbacks;  // by address; guarded by _lock
};

}  // namespace vantor::auth
