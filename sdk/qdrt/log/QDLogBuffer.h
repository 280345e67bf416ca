// Keeps the first records the logger dispatches, so that a listener or target attached later still sees
// the start of the log. Holds at most kMaxRecords copies and drops the rest. Every operation but
// setEnabled takes the buffer's lock; a replay calls its consumer with the lock held, so the consumer must
// not log through the logger during the replay.
#pragma once

#include <atomic>
#include <list>
#include <mutex>

#include "qdrt/log/ILogBuffer.h"
#include "qdrt/log/QDLogData.h"

class QDLogBuffer : public ILogBuffer {
public:
    // Records beyond the first 100 are dropped.
    static constexpr size_t kMaxRecords = 100;

    QDLogBuffer() = default;
    ~QDLogBuffer() override;
    QDLogBuffer(const QDLogBuffer&) = delete;
    QDLogBuffer& operator=(const QDLogBuffer&) = delete;

    // Keeps a copy of the record while enabled and not full; otherwise drops it.
    void onLogEvent(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                    const char* function, const char* component, const char* message) override;
    void setEnabled(bool enabled) override;
    void clear() override;
    void replayTo(const std::shared_ptr<ILogListener>& listener, bool clearAfter) override;
    void replayTo(const std::shared_ptr<ILogTarget>& target, const std::shared_ptr<ILogFormatter>& formatter,
                  bool clearAfter) override;

private:
    // Discards the records and stops buffering; the caller holds mLock.
    void clearLocked();

    std::mutex mLock;               // guards mRecords
    std::list<QDLogData> mRecords;  // in arrival order, at most kMaxRecords
    std::atomic<bool> mEnabled{true};
};
