/*
 * Keeps each thread's last record in a thread-local slot made by the constructor, with
 * freeThreadRecord as the slot's destructor. process compares each new record with the stored one:
 * a match only raises the count, while a mismatch first lets emit settle the finished run, then
 * overwrites the stored record and dispatches the new one itself through QDLogger. flush takes the
 * record out of the slot, emits it and deletes it. If the slot could not be made, process and
 * flush return eNotInitialized, which leaves every record to the logger.
 */
#include "qdrt/log/QDLogCollapser.h"

#include <climits>
#include <memory>
#include <string>

#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDThreadLocal.h"

namespace {

// Frees a thread's stored record when the thread ends, so that threads which never clear their log name
// (those the runtime did not create) leave nothing behind.
void freeThreadRecord(void* data) {
    delete static_cast<QDLogCollapserData*>(data);
}

bool isSameRecord(const QDLogCollapserData& stored, int32_t level, const char* processName,
                  const char* threadName, const char* function, const char* component, const char* message) {
    // The stored time stamp is not compared, so identical records logged at different times still
    // collapse; the DirectUse test shows a null text matching an empty one.
    return stored.level == static_cast<uint32_t>(level) && stored.processName == processName &&
           stored.threadName == threadName && stored.function == function && stored.component == component &&
           stored.message == message;
}

}  // namespace

QDLogCollapser::QDLogCollapser() {
    // On failure the object still works, but process and flush refuse every call.
    mSlotCreated = QDThreadLocal::createKey(&mSlot, &freeThreadRecord) == QDError::eNoError;
}

QDLogCollapser::~QDLogCollapser() {
    if (mSlotCreated) {
        (void)QDThreadLocal::deleteKey(mSlot);
    }
}

QDResultCode QDLogCollapser::flush() {
    if (!mSlotCreated) {
        return QDError::eNotInitialized;
    }
    void* value = nullptr;
    // A thread with no stored record also lands here, which is what a second flush in a row
    // returns.
    if (QDThreadLocal::takeValue(mSlot, &value) != QDError::eNoError) {
        return QDError::eNotInitialized;
    }
    // The record is deleted after emit, and the slot is left empty, so this thread's next process
    // call starts a fresh record.
    std::unique_ptr<QDLogCollapserData> data(static_cast<QDLogCollapserData*>(value));
    return emit(data.get());
}

QDResultCode QDLogCollapser::process(int32_t level, const char* processName, const char* threadName,
                                     const char* function, const char* component, const char* message) {
    if (!mSlotCreated) {
        return QDError::eNotInitialized;
    }
    void* value = nullptr;
    QDLogCollapserData* data = nullptr;
    if (QDThreadLocal::getValue(mSlot, &value) == QDError::eNoError) {
        data = static_cast<QDLogCollapserData*>(value);
    } else {
        // A thread's first record: an empty stored record with count 0, so the mismatch path below
        // stores and dispatches the new record and emits nothing for the placeholder.
        auto fresh = std::make_unique<QDLogCollapserData>();
        fresh->level = static_cast<uint32_t>(-1);
        // On failure the unique_ptr frees fresh, and eNoMemory makes the logger dispatch the
        // record itself.
        if (QDThreadLocal::setValue(mSlot, fresh.get()) != QDError::eNoError) {
            return QDError::eNoMemory;
        }
        // Ownership passes to the slot only once setValue has succeeded.
        data = fresh.release();
    }

    if (isSameRecord(*data, level, processName, threadName, function, component, message)) {
        // Saturates rather than overflowing on an endless run.
        if (data->count < INT_MAX) {
            ++data->count;
        }
        // eNoError tells the logger the record is handled, so a swallowed repeat is never
        // dispatched.
        return QDError::eNoError;
    }
    // A count of 1 means the stored record was only dispatched once, when it arrived, and owes
    // nothing more. Example: four "same" then "other" gives count 4, and emit reports 3 repeats
    // before "other" is stored.
    if (data->count >= 2) {
        (void)emit(data);  // never fails for a stored record
    }
    data->clear();
    data->level = static_cast<uint32_t>(level);
    data->processName = QDShortString(processName);
    data->threadName = QDShortString(threadName);
    data->function = QDShortString(function);
    data->component = QDShortString(component);
    data->message = QDShortString(message);
    data->count = 1;
    // Dispatched here and not by the logger, because the eNoError below marks the record as
    // handled.
    QDLogger::dispatch(level, processName, threadName, function, component, message);
    return QDError::eNoError;
}

QDResultCode QDLogCollapser::emit(QDLogCollapserData* data) {
    if (data == nullptr) {
        return QDError::eBadParameter;
    }
    const int32_t level = static_cast<int32_t>(data->level);
    // A run of two has one repeat, so the record itself is written once more instead of a report.
    if (data->count == 2) {
        QDLogger::dispatch(level, data->processName.c_str(), data->threadName.c_str(), data->function.c_str(),
                           data->component.c_str(), data->message.c_str());
    } else if (data->count >= 3) {
        std::string report = "The last log message in this thread was repeated ";
        // Minus one because the run's first record was already dispatched: a run of 4 reports "3
        // time(s)".
        report += std::to_string(data->count - 1);
        report += " time(s)\n\t\"";
        report += data->message.c_str();
        report += "\"";
        QDLogger::dispatch(level, data->processName.c_str(), data->threadName.c_str(), data->function.c_str(),
                           data->component.c_str(), report.c_str());
    }
    return QDError::eNoError;
}
