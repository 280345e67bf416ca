// A waiter of one wait on a QDEvent, for a caller that registers it on the event (QDEvent::wait itself
// goes by the event's own state and registers none). Its lock is the event's own lock, so a signaller
// that locks it holds the event's state, and the waiting thread reads the waiter with that lock held.
// Made by QDEvent::createWaiter for the event's kind; points at the event, which outlives it.
#pragma once

#include "qdrt/threads/IWaiterCondition.h"

class QDMutex;

class CEventWaiter : public IWaiterCondition {
public:
    void lock() override;
    void unlock() override;
    // Whether the waiting thread may leave its wait; read with the event's lock held.
    virtual bool isSignalled() = 0;

protected:
    explicit CEventWaiter(QDMutex* eventLock) : eventLock_(eventLock) {}

private:
    QDMutex* eventLock_;  // the event's lock; not owned
};

// Waiter on a manual-reset event: its own flag, raised by a set, lets its thread go even when the
// event is reset again before the thread wakes.
class CManualResetWaiter : public CEventWaiter {
public:
    explicit CManualResetWaiter(QDMutex* eventLock) : CEventWaiter(eventLock) {}

    void signal() override { signalled_ = true; }
    bool isSignalled() override { return signalled_; }

private:
    bool signalled_ = false;  // set by the event's set; guarded by the event's lock
};

// Waiter on an auto-reset event: its thread goes when the event itself is signalled, and consumes
// the signal.
class CAutoResetWaiter : public CEventWaiter {
public:
    CAutoResetWaiter(QDMutex* eventLock, const bool* eventSignalled)
        : CEventWaiter(eventLock), eventSignalled_(eventSignalled) {}

    void signal() override {}
    bool isSignalled() override { return *eventSignalled_; }

private:
    const bool* eventSignalled_;  // the event's flag; guarded by the event's lock
};
