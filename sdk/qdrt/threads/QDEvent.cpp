#include "qdrt/threads/QDEvent.h"

#include <cstring>
#include <map>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/CEventWaiter.h"
#include "qdrt/threads/QDCondition.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/time/QDTime.h"

namespace {

struct ByteOrder {
    bool operator()(const QDString& left, const QDString& right) const {
        return std::strcmp(left.c_str(), right.c_str()) < 0;
    }
};

// The process-wide events table. It only points at the events; each removes its own entry, and then
// waits for the waits by name still inside it.
struct EventTable {
    QDMutex lock{"Mutex to protect events' table"};
    QDCondition namedWaitLeft;                       // broadcast, with lock, when a wait by name ends
    std::map<QDString, QDEvent*, ByteOrder> events;  // guarded by lock
};

EventTable& eventTable() {
    static EventTable table;
    return table;
}

uint64_t uptimeMilliseconds() {
    return QDTime::getUptimeMicroseconds() / 1000;
}

// Keeps the count of threads inside wait right also when a cancellation unwinds out of the wait.
class WaiterCount {
public:
    explicit WaiterCount(int32_t& count) : count_(count) { ++count_; }
    ~WaiterCount() { --count_; }
    WaiterCount(const WaiterCount&) = delete;
    WaiterCount& operator=(const WaiterCount&) = delete;

private:
    int32_t& count_;
};

// Finds the event registered under name; the table lock is held by the caller.
QDEvent* findNamed(const QDString& name, bool* found) {
    EventTable& table = eventTable();
    auto entry = table.events.find(name);
    *found = entry != table.events.end();
    return *found ? entry->second : nullptr;
}

}  // namespace

QDEvent::QDEvent(const char* name, uint32_t resetMode, uint32_t registerName)
    : result_(QDError::eNoError),
      manualReset_(resetMode == kManualReset),
      releaseCount_(0),
      signalled_(false),
      waiterCount_(0),
      lock_("Internal UNIX QDEvent Mutex") {
    if (name != nullptr) {
        setNameText(name, std::strlen(name));
        if (registerName != 0 && name[0] != '\0') {
            const QDString eventName(name);
            EventTable& table = eventTable();
            QDMutexLock guard(table.lock);
            if (table.events.emplace(eventName, this).second) {
                registeredName_ = eventName;
            } else {
                result_.setCode(QDError::eExists);
            }
        }
    }
    qdReportResultIfError(3, result_, QD_LOCATION);
}

QDEvent::~QDEvent() {
    if (registeredName_.getLength() > 0) {
        EventTable& table = eventTable();
        QDMutexLock guard(table.lock);
        table.events.erase(registeredName_);
        if (namedWaits_ > 0) {
            {
                QDMutexLock stateGuard(lock_);
                destroyed_ = true;
                (void)condition_.broadcast();  // a failure leaves the waits to their time-outs
            }
            // A wait by name found the event in the table and holds it until it has left.
            while (namedWaits_ > 0) {
                (void)table.namedWaitLeft.wait(table.lock, kWaitForever);
            }
        }
    }
    // Lets a thread that is still leaving a call on this event finish with the lock, and a set or
    // release still signalling (it holds the waiter list until then) finish with the condition.
    { QDMutexLock guard(lock_); }
    lockWaiterList();
    unlockWaiterList();
}

QDResult QDEvent::wait(uint32_t timeoutMs) {
    const bool forever = timeoutMs == kWaitForever;
    const uint64_t deadline = forever ? 0 : uptimeMilliseconds() + timeoutMs;
    QDResult result(QDError::eNoError);
    {
        QDMutexLock guard(lock_);
        WaiterCount counted(waiterCount_);
        if (!(manualReset_ && signalled_)) {
            // A manual-reset waiter goes at any set since it began, even one reset again before it
            // woke; an auto-reset one by the event's flag.
            const uint64_t setsBefore = setCount_;
            while (manualReset_ ? setCount_ == setsBefore : !signalled_) {
                if (destroyed_) {
                    result =
                        QDResult(QDError::eSomeError, "The event was destroyed during the wait", QD_LOCATION);
                    break;
                }
                uint32_t left = kWaitForever;
                if (!forever) {
                    const uint64_t now = uptimeMilliseconds();
                    left = now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
                }
                result = condition_.wait(lock_, left);
                if (result.getCode() != QDError::eNoError) {
                    break;
                }
            }
            if (!manualReset_ && result.getCode() == QDError::eNoError) {
                consumeSignal();
            }
        }
    }
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return result;
}

QDResult QDEvent::test() {
    QDMutexLock guard(lock_);
    if (manualReset_) {
        return signalled_ ? QDStatus::eYes : QDStatus::eNo;
    }
    if (releaseCount_ > waiterCount_) {
        consumeSignal();
        return QDStatus::eYes;
    }
    return QDStatus::eNo;
}

QDResult QDEvent::set() {
    beginNotify();
    {
        QDMutexLock guard(lock_);
        if (!manualReset_ && waiterCount_ >= releaseCount_) {
            ++releaseCount_;
        }
        signalled_ = true;
        ++setCount_;
    }
    // Woken only once lock_ is free, so that a woken thread does not run straight into it.
    signalWaiters();
    const QDResult result = manualReset_ ? condition_.broadcast() : condition_.signal();
    endNotify();
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return result;
}

QDResult QDEvent::reset() {
    if (!manualReset_) {
        return QDResult(QDError::eBadStatus, "this QDEvent is auto-reset", QD_LOCATION);
    }
    QDMutexLock guard(lock_);
    signalled_ = false;
    return QDError::eNoError;
}

QDResult QDEvent::getResult() {
    QDMutexLock guard(lock_);
    return result_;
}

CEventWaiter* QDEvent::createWaiter() {
    if (manualReset_) {
        return new CManualResetWaiter(&lock_);
    }
    return new CAutoResetWaiter(&lock_, &signalled_);
}

QDResult QDEvent::tryAcquire() {
    return test();
}

QDResult QDEvent::release() {
    if (manualReset_) {
        return QDStatus::eYes;
    }
    // Waiters are woken too: a wait for any may be sleeping on the signal a wait for all gives back.
    beginNotify();
    bool owed = false;
    {
        QDMutexLock guard(lock_);
        signalled_ = true;
        if (waiterCount_ >= releaseCount_) {
            ++releaseCount_;
            owed = true;
        }
    }
    QDResult result(QDStatus::eYes);
    if (owed) {
        QDResult signalled = condition_.signal();
        if (signalled._isQDResultError()) {
            result = signalled;
        }
    }
    signalWaiters();
    endNotify();
    return result;
}

QDResult QDEvent::testNamed(const QDString& name) {
    EventTable& table = eventTable();
    QDMutexLock guard(table.lock);
    bool found = false;
    QDEvent* event = findNamed(name, &found);
    if (!found) {
        return QDError::eNotFound;
    }
    if (event == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    return event->test();
}

QDResult QDEvent::waitNamed(const QDString& name, uint32_t timeoutMs) {
    EventTable& table = eventTable();
    QDEvent* event;
    {
        QDMutexLock guard(table.lock);
        bool found = false;
        event = findNamed(name, &found);
        if (!found) {
            return QDError::eSomeError;
        }
        if (event == nullptr) {
            return QD_ERROR_RETURNED(QDError::eNullPointer);
        }
        ++event->namedWaits_;
    }
    // Lets the destructor go on once the wait has left the event, also when a cancellation unwinds it.
    class NamedWait {
    public:
        NamedWait(EventTable& table, QDEvent& event) : table_(table), event_(event) {}
        ~NamedWait() {
            QDMutexLock guard(table_.lock);
            if (--event_.namedWaits_ == 0) {
                (void)table_.namedWaitLeft.broadcast();  // a failure would keep the destructor waiting
            }
        }
        NamedWait(const NamedWait&) = delete;
        NamedWait& operator=(const NamedWait&) = delete;

    private:
        EventTable& table_;
        QDEvent& event_;
    };
    const NamedWait held(table, *event);
    return event->wait(timeoutMs);
}

QDResult QDEvent::setNamed(const QDString& name) {
    EventTable& table = eventTable();
    QDMutexLock guard(table.lock);
    bool found = false;
    QDEvent* event = findNamed(name, &found);
    if (!found) {
        return QDError::eSomeError;
    }
    if (event == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    return event->set();
}

QDResult QDEvent::resetNamed(const QDString& name) {
    EventTable& table = eventTable();
    QDMutexLock guard(table.lock);
    bool found = false;
    QDEvent* event = findNamed(name, &found);
    if (!found) {
        return QDError::eSomeError;
    }
    if (event == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    return event->reset();
}

void QDEvent::consumeSignal() {
    if (--releaseCount_ == 0) {
        signalled_ = false;
    }
}
