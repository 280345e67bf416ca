// The logger's record listener for the host: turns each record into a public log event and posts its
// delivery to the "LogCoordinator" thread, so that the logging thread never waits for the host. Holds the
// worker weakly (a record arriving after the worker is gone is dropped) and the host's listener through
// a pointer that never deletes it. Called on any logging thread.
#pragma once

#include <vantor/logging/ILogEventListener.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "qdrt/log/ILogListener.h"
#include "qdrt/threads/QDWorkerThread.h"

namespace endpoint::sdk::api::log {

class LogEventListenerDispatcher : public ILogListener {
public:
    LogEventListenerDispatcher(std::weak_ptr<QDWorkerThread> worker,
                               std::shared_ptr<vantor::logging::ILogEventListener> listener);

    // Levels 0 to 3 reach the host as severities 0 to 3, 5 as 4 and 6 as 5; other levels are not passed on.
    void onLogEvent(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                    const char* function, const char* component, const char* message) override;

    // The records queued so far and later ones never reach the host.
    void dropQueuedRecords() { dropped_->store(true); }

private:
    const std::weak_ptr<QDWorkerThread> worker_;
    const std::shared_ptr<vantor::logging::ILogEventListener> listener_;  // the host's; never deleted
    // Shared with the tasks posted, which look at it before calling the host.
    const std::shared_ptr<std::atomic<bool>> dropped_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace endpoint::sdk::api::log
