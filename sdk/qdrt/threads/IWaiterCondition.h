// What a waitable object (QDSync) wakes when its state changes: a thread in an event wait, or a
// thread waiting on several objects at once. The object only points at its registered waiters;
// a waiter unregisters itself before it is destroyed.
//
// A signaller locks every registered waiter, changes its state, signals every waiter and unlocks
// them again, so that a waiter that looked at the state just before cannot miss the change.
#pragma once

class IWaiterCondition {
public:
    virtual ~IWaiterCondition() = default;

    // Held by a signaller around its state change and the signal.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Wakes the waiting thread; called with the waiter locked.
    virtual void signal() = 0;

protected:
    IWaiterCondition() = default;
    IWaiterCondition(const IWaiterCondition&) = delete;
    IWaiterCondition& operator=(const IWaiterCondition&) = delete;
};
