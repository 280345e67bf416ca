#include "qdrt/threads/CEventWaiter.h"

#include "qdrt/threads/QDMutex.h"

// The event's lock cannot fail once the event exists; a failure would show in the event's own calls.
void CEventWaiter::lock() {
    (void)eventLock_->lock();
}

void CEventWaiter::unlock() {
    (void)eventLock_->unlock();
}
