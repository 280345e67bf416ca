/*
 * Stores copies of dispatched records in a list under mLock, up to kMaxRecords, and replays them
 * either to a listener as raw fields or to a target as lines made by a formatter. Keeping is gated
 * by the atomic mEnabled, which clearLocked turns off, so a clear or a clearing replay ends
 * buffering until setEnabled(true). Both replays check their consumers before locking and return
 * early on an empty list, so replaying an empty buffer leaves buffering on.
 */
#include "qdrt/log/QDLogBuffer.h"

QDLogBuffer::~QDLogBuffer() {
    std::lock_guard<std::mutex> guard(mLock);
    clearLocked();
}

void QDLogBuffer::onLogEvent(int32_t level, const char* timeStamp, const char* processName,
                             const char* threadName, const char* function, const char* component,
                             const char* message) {
    std::lock_guard<std::mutex> guard(mLock);
    // The cap check and the append share the lock, so concurrent loggers cannot push the list past
    // kMaxRecords; from record 101 on, records are dropped, not rotated in.
    if (mEnabled.load(std::memory_order_relaxed) && mRecords.size() < kMaxRecords) {
        mRecords.emplace_back(level, timeStamp, processName, threadName, function, component, message);
    }
}

void QDLogBuffer::setEnabled(bool enabled) {
    // Takes no lock, so it never waits on a replay in progress.
    mEnabled.store(enabled, std::memory_order_relaxed);
}

void QDLogBuffer::clear() {
    std::lock_guard<std::mutex> guard(mLock);
    clearLocked();
}

void QDLogBuffer::replayTo(const std::shared_ptr<ILogListener>& listener, bool clearAfter) {
    if (!listener) {
        return;
    }
    std::lock_guard<std::mutex> guard(mLock);
    // Returning here skips clearLocked, so replaying an empty buffer with clearAfter leaves
    // buffering enabled.
    if (mRecords.empty()) {
        return;
    }
    for (const QDLogData& record : mRecords) {
        listener->onLogEvent(static_cast<int32_t>(record.level), record.timeStamp.c_str(),
                             record.processName.c_str(), record.threadName.c_str(), record.function.c_str(),
                             record.component.c_str(), record.message.c_str());
    }
    if (clearAfter) {
        clearLocked();
    }
}

void QDLogBuffer::replayTo(const std::shared_ptr<ILogTarget>& target,
                           const std::shared_ptr<ILogFormatter>& formatter, bool clearAfter) {
    if (!target || !formatter) {
        return;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (mRecords.empty()) {
        return;
    }
    for (const QDLogData& record : mRecords) {
        QDShortString line;
        // The field form, as the logger formats its live lines: a formatter may tell the two forms apart.
        if (formatter->format(static_cast<int32_t>(record.level), record.timeStamp.c_str(),
                              record.processName.c_str(), record.threadName.c_str(), record.function.c_str(),
                              record.component.c_str(), record.message.c_str(), line) <= QDError::eNoError) {
            // A result above eNoError means the record makes no line, for example a filtered
            // level, so nothing is written for it.
            target->write(line.c_str());
        }
    }
    if (clearAfter) {
        clearLocked();
    }
}

void QDLogBuffer::clearLocked() {
    mRecords.clear();
    // Turning keeping off here is what makes clear() and a clearing replay last until
    // setEnabled(true) is called.
    mEnabled.store(false, std::memory_order_relaxed);
}
