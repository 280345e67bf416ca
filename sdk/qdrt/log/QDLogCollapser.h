// The logger's repeat collapser: a run of identical records from one thread becomes its first line plus,
// when the run ends, either the record once more (two in a row) or one report "The last log message in
// this thread was repeated N time(s)" (three or more). Each thread's last record lives in a thread-local
// slot owned by this object; a thread's record is freed by its next flush or when the thread ends.
#pragma once

#include <pthread.h>

#include "qdrt/log/ILogCollapser.h"

class QDLogCollapser : public ILogCollapser {
public:
    QDLogCollapser();
    // Deletes the slot. Records still held by other live threads are not reachable from here and stay.
    ~QDLogCollapser() override;
    QDLogCollapser(const QDLogCollapser&) = delete;
    QDLogCollapser& operator=(const QDLogCollapser&) = delete;

    // 2007 when the slot does not exist or the calling thread holds no record.
    QDResultCode flush() override;
    // Swallows a record equal to the thread's stored one (same level and texts; null equals empty) and
    // counts it; otherwise ends the stored run (emit), stores the new record and dispatches it. 2000, or
    // 2007 (no slot) or 2004 (the record could not be stored), which leave the dispatch to the logger.
    QDResultCode process(int32_t level, const char* processName, const char* threadName, const char* function,
                         const char* component, const char* message) override;
    // Count 2: the stored record once more; 3 or more: the repeat report at the record's level; 0 or 1:
    // nothing. 2000, or 2005 for null.
    QDResultCode emit(QDLogCollapserData* data) override;

private:
    pthread_key_t mSlot{};      // each thread's QDLogCollapserData, owned through the slot
    bool mSlotCreated = false;  // false: the slot could not be made and the collapser passes everything on
};
