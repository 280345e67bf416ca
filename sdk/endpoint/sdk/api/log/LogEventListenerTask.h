// Hands one record to the host's listener, on the "LogCoordinator" thread. Holds the listener (which
// it never deletes) and one reference to the record, released with the task; skips the call once its
// dispatcher has been told to drop the records still queued.
#pragma once

#include <vantor/logging/ILogEvent.h>
#include <vantor/logging/ILogEventListener.h>
#include <vantor/types/RefPtr.h>

#include <atomic>
#include <memory>

#include "qdrt/threads/QDTask.h"

namespace endpoint::sdk::api::log {

class LogEventListenerTask : public QDTask {
public:
    // dropped is shared with the dispatcher that made the task.
    LogEventListenerTask(std::shared_ptr<vantor::logging::ILogEventListener> listener,
                         vantor::types::RefPtr<vantor::logging::ILogEvent> event,
                         std::shared_ptr<const std::atomic<bool>> dropped);

    // Calls the listener's onLog with the record unless dropped. 2000.
    QDResult run(QDThread* thread) override;

private:
    const std::shared_ptr<vantor::logging::ILogEventListener> listener_;  // the host's; never deleted
    const vantor::types::RefPtr<vantor::logging::ILogEvent> event_;       // one reference
    const std::shared_ptr<const std::atomic<bool>> dropped_;              // true once the records are dropped
};

}  // namespace endpoint::sdk::api::log
