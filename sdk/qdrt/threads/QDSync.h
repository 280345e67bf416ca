// The base of everything a thread can wait on (mutexes, events, threads): a name, and the waiters
// registered to be woken when the object's state changes. Also the waits on several objects at
// once. The object only points at its waiters; each unregisters itself before it goes. Every
// operation may be called from any thread.
//
// Lock order of a signaller: the object's waiter-list lock, then each registered waiter's lock in
// list order (for event waiters the event's own lock), then the object's own state lock. A thread
// waiting on several objects holds no lock while it tests them (see CWaiterCondition).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class IWaiterCondition;

class QDSync {
public:
    // The time-out that waits for ever; 0 only looks.
    static constexpr uint32_t kWaitForever = 0xFFFFFFFF;
    // The most objects one multi-object wait takes (a QDSyncList holds one more).
    static constexpr int32_t kMaxWaitObjects = 63;

    QDSync();
    virtual ~QDSync();
    QDSync(const QDSync&) = delete;
    QDSync& operator=(const QDSync&) = delete;

    // Replaces the name with a copy; when the copy cannot be allocated the name is lost (reads as
    // empty).
    virtual void setName(const QDString& name);
    // Takes the object without waiting: eYes when taken, eNo when not available, or an error.
    virtual QDResult tryAcquire() = 0;
    // Gives back what tryAcquire took.
    virtual QDResult release() = 0;

    // A copy of the name; empty when none was set or it was lost.
    QDString getName() const;
    // Copies the name's first bytes, at most room of them and no terminator, to out, and answers
    // how many it copied: a name read without making a QDString of it.
    size_t copyName(char* out, size_t room) const;

    // Registers a waiter at the end of the list, or removes every entry of it.
    void addWaiter(IWaiterCondition* waiter);
    void removeWaiter(IWaiterCondition* waiter);
    // The same on each of `count` objects, in array order.
    static void addWaiterToAll(IWaiterCondition* waiter, QDSync** objects, uint32_t count);
    static void removeWaiterFromAll(IWaiterCondition* waiter, QDSync** objects, uint32_t count);

    // Wakes every registered waiter: locks them all, signals them all, unlocks them all.
    void notifyWaiters();
    // The same in three steps, for a signaller that changes its state in between: beginNotify takes
    // the waiter-list lock and locks every waiter, endNotify unlocks them and the list.
    void beginNotify();
    void signalWaiters();
    void endNotify();

    // Waits until any one of `count` objects could be taken (then holds only that one, its position
    // in *index), or until all of them could be taken together (then holds them all, *index 0).
    // While waiting for all it holds none of them. 2021 for a null array or a count outside 1..63,
    // 2002 for a null object among them; 2024 when the time-out passes; an object's error ends
    // the wait with that error. index may be null.
    static QDResult waitMultiple(QDSync** objects, int32_t count, uint32_t timeoutMs, bool waitAll,
                                 uint32_t* index);
    // A wait for one object; 2002 for a null object.
    static QDResult waitSingle(QDSync* object, uint32_t timeoutMs);

protected:
    // The waiter-list lock, for a derived class that changes its state under it (QDMutex::unlock).
    void lockWaiterList();
    void unlockWaiterList();
    // setName for the length bytes of text, which end at a NUL, without a QDString made for them:
    // the derived classes' constructors name themselves from C strings.
    void setNameText(const char* text, size_t length);
    // Whether any waiter is registered; the caller holds the waiter-list lock.
    bool hasWaiters() const { return !waiters_.empty(); }

    // Room for the derived class's platform object: QDMutex's mutex or QDThread's thread handle.
    // Zero-filled by construction; for a thread, all zeros means no platform thread.
    union PlatformHandle {
        pthread_mutex_t mutex;
        pthread_t thread;
    } platformHandle_;

private:
    friend class QDSyncTestPeer;

    static QDResult waitForAny(QDSync** objects, int32_t count, uint32_t timeoutMs, uint32_t* index);
    static QDResult waitForAll(QDSync** objects, int32_t count, uint32_t timeoutMs, uint32_t* index);

    mutable pthread_mutex_t waiterListLock_;  // recursive; guards waiters_ and name_
    std::vector<IWaiterCondition*> waiters_;  // registration order; not owned
    char* name_;                              // NUL-terminated UTF-8, owned; null when empty or lost
};
