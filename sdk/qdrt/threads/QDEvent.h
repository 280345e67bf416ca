// A named event, manual-reset or auto-reset. A manual-reset event stays signalled from set until
// reset and releases every waiting thread; an auto-reset event releases one wait per signal, and
// two sets with nobody waiting leave a single signal. Waitable by QDSync::waitMultiple. An event
// may enter its name in the process-wide events table, where the operations by name find it.
// Every operation may be called from any thread and none throws.
//
// Lock order of set: the waiter-list lock, each registered waiter's lock (an event waiter's is
// this event's lock_), then lock_. set changes the state under lock_ and wakes the threads in wait and
// the registered waiters after it has let lock_ go, still holding the waiter list, which the
// destructor takes last, so that the event outlives every signal. The operations by name hold the
// table lock around them (waitNamed only while it finds the event and when it leaves it), and so does
// the destructor, which takes lock_ inside it.
#pragma once

#include <cstdint>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDSync.h"

class CEventWaiter;

class QDEvent : public QDSync, private QDNoncopyable {
public:
    // The resetMode of a manual-reset event; any other value makes an auto-reset event.
    static constexpr uint32_t kManualReset = 1;

    // name may be null. A non-zero registerName enters a non-empty name in the events table; when
    // the name is taken already, getResult answers 2009 (eExists) and the event works unregistered.
    QDEvent(const char* name, uint32_t resetMode, uint32_t registerName);
    ~QDEvent() override;

    // Waits until signalled: 2000, or 2024 once the time-out has passed (0xFFFFFFFF never; 0 only
    // looks). An auto-reset event consumes the signal it was released by.
    QDResult wait(uint32_t timeoutMs);
    // eYes or eNo without waiting. On an auto-reset event eYes consumes a signal, and a signal owed
    // to a thread already waiting is never taken.
    QDResult test();
    // Signals the event: every waiter of a manual-reset event goes, even one that sees a reset
    // before it wakes; an auto-reset event adds a signal unless enough are pending for the threads
    // waiting, and wakes one thread.
    QDResult set();
    // Manual-reset only: unsignalled, 2000. An auto-reset event answers 2019 (eBadStatus).
    QDResult reset();
    // The outcome of construction: 2000, or 2009 for a registered name that was taken.
    QDResult getResult();
    // A new waiter of this event's kind for one wait of a caller that registers it; the caller
    // deletes it.
    CEventWaiter* createWaiter();

    // test.
    QDResult tryAcquire() override;
    // Gives back a signal a wait for all took from an auto-reset event, and wakes the registered
    // waiters; eYes. A manual-reset event answers eYes and does nothing.
    QDResult release() override;

    // The operations on the event registered under `name`, under the table lock. testNamed answers
    // 2008 (eNotFound) for a name not in the table; the others 2001 (eSomeError). waitNamed lets
    // the table go before it waits, but holds the event: its destructor ends such waits with 2001 and
    // waits until they have left it.
    static QDResult testNamed(const QDString& name);
    static QDResult waitNamed(const QDString& name, uint32_t timeoutMs);
    static QDResult setNamed(const QDString& name);
    static QDResult resetNamed(const QDString& name);

private:
    friend class QDEventTestPeer;

    // Takes one signal of an auto-reset event; lock_ held.
    void consumeSignal();

    // All of the following are guarded by lock_.
    QDResult result_;  // outcome of construction
    bool manualReset_;
    int32_t releaseCount_;  // auto-reset: signals given and not yet consumed
    bool signalled_;
    int32_t waiterCount_;      // threads now inside wait
    uint64_t setCount_ = 0;    // sets since construction; a manual-reset wait ends when it changes
    QDMutex lock_;             // "Internal UNIX QDEvent Mutex"
    QDCondition condition_;    // threads inside wait sleep on it with lock_
    QDString registeredName_;  // the name in the events table; empty when not registered
    bool destroyed_ = false;   // set by the destructor to end the waits by name

    int32_t namedWaits_ = 0;  // waits by name inside the event; guarded by the events table's lock
};
