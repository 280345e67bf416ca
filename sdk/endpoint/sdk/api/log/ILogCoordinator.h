// The coordinator of the library's logging: attaches a log file and the host's record listener to the
// process-wide logger and runs their work on a thread of its own. The common runtime makes one per start
// and releases it at its stop; it calls it under the runtime's lock.
#pragma once

#include <vantor/RuntimeConfig.h>

#include "qdrt/core/QDResult.h"

namespace endpoint::sdk::api::log {

class ILogCoordinator {
public:
    // Runs terminate.
    virtual ~ILogCoordinator() = default;

    // Starts logging as configured: with enableLogging off nothing; otherwise the "LogCoordinator"
    // thread, debug lines when verboseLogging, the host's listener when given and the log file. 2000: a
    // file or listener that cannot be attached is logged and logging goes on without it.
    virtual QDResult initialize(const vantor::RuntimeConfig& config) = 0;
    // Detaches listener and file and stops the thread after the work queued so far (waiting at most
    // 10 s for it). On the coordinator's own thread (a listener stopping the library) it returns at
    // once and the thread ends after its current record. Nothing when not running.
    virtual void terminate() = 0;
    // Detaches the host's listener and drops its records still queued, the file keeping its own: for
    // the process's exit, when the host's listener may already be gone.
    virtual void forgetListener() = 0;
};

}  // namespace endpoint::sdk::api::log
