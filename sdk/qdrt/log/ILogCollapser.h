// Swallows immediate repetitions of a record on one thread and reports them once the run ends. The logger
// hands each record to process before dispatching it; the collapser dispatches what it does not swallow
// itself, through QDLogger::dispatch. State is per thread: records of different threads never collapse.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/log/QDLogCollapserData.h"

class ILogCollapser {
public:
    virtual ~ILogCollapser() = default;

    // Ends the calling thread's run: reports it (as emit) and forgets the stored record. 2007 when the
    // thread has no stored record, else emit's code.
    virtual QDResultCode flush() = 0;
    // Takes one record of the calling thread. 2000 means the collapser has taken care of it (swallowed it
    // or dispatched it); any other code leaves the dispatch to the logger.
    virtual QDResultCode process(int32_t level, const char* processName, const char* threadName,
                                 const char* function, const char* component, const char* message) = 0;
    // Dispatches what a finished run of data->count identical records still owes the log. 2005 for null.
    virtual QDResultCode emit(QDLogCollapserData* data) = 0;
};
