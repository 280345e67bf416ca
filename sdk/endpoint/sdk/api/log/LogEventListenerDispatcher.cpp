#include "endpoint/sdk/api/log/LogEventListenerDispatcher.h"

#include <new>
#include <utility>

#include "endpoint/sdk/api/log/LogEventListenerTask.h"
#include "endpoint/sdk/api/log/LogEventTranslator.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::sdk::api::log {

namespace {

// The host's severity of a logger level; false for a level the host does not get.
bool severityOf(int32_t level, uint32_t& severity) {
    switch (level) {
        case 0:
        case 1:
        case 2:
        case 3:
            severity = static_cast<uint32_t>(level);
            return true;
        case 5:  // statistics
            severity = 4;
            return true;
        case 6:  // critical
            severity = 5;
            return true;
        default:
            return false;
    }
}

}  // namespace

LogEventListenerDispatcher::LogEventListenerDispatcher(
    std::weak_ptr<QDWorkerThread> worker, std::shared_ptr<vantor::logging::ILogEventListener> listener)
    : worker_(std::move(worker)), listener_(std::move(listener)) {}

// The logger calls this on any thread and expects no exception: a record that cannot be copied is lost.
void LogEventListenerDispatcher::onLogEvent(int32_t level, const char* timeStamp, const char* processName,
                                            const char* threadName, const char* function,
                                            const char* component, const char* message) {
    uint32_t severity = 0;
    if (dropped_->load() || !severityOf(level, severity)) {
        return;
    }
    const std::shared_ptr<QDWorkerThread> worker = worker_.lock();
    if (worker == nullptr) {
        return;
    }
    vantor::types::RefPtr<vantor::logging::ILogEvent> event;
    event.ref() = types::makeRetained<LogEventTranslator>(severity, timeStamp, processName, threadName,
                                                          function, component, message);
    if (!event) {
        return;
    }
    try {
        static_cast<void>(worker->post(std::make_shared<LogEventListenerTask>(listener_, event, dropped_)));
    } catch (const std::bad_alloc&) {
        // The record is lost: reporting it through the logger would come back here.
    }
}

}  // namespace endpoint::sdk::api::log
