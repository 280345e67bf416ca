/*
 * Delivers one queued record on the worker thread: the task keeps the listener, the record and the
 * dispatcher's drop flag until run, which calls the host through HostCalls::run.
 */
#include "endpoint/sdk/api/log/LogEventListenerTask.h"
#include "endpoint/sdk/api/HostCalls.h"

#include <utility>

namespace endpoint::sdk::api::log {

LogEventListenerTask::LogEventListenerTask(std::shared_ptr<vantor::logging::ILogEventListener> listener,
                                           vantor::types::RefPtr<vantor::logging::ILogEvent> event,
                                           std::shared_ptr<const std::atomic<bool>> dropped)
    : QDTask("LogEventListenerTask", 0),
      listener_(std::move(listener)),
      event_(std::move(event)),
      dropped_(std::move(dropped)) {}

QDResult LogEventListenerTask::run(QDThread* /*thread*/) {
    // Read when the task runs, not when it was posted, so records already queued before
    // dropQueuedRecords are skipped too.
    if (!dropped_->load()) {
        HostCalls::run([this] { listener_->onLog(event_.get()); });
    }
    return QDError::eNoError;
}

}  // namespace endpoint::sdk::api::log
