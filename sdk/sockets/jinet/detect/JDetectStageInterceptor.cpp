/*
 * Logs a wrapped stage's start and its outcome at info level, then forwards each notification to
 * the base interceptor unchanged. An empty stage name turns off the logging but never the
 * forwarding.
 */
#include "sockets/jinet/detect/JDetectStageInterceptor.h"

#include <cstdint>
#include <utility>

#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

JDetectStageInterceptor::JDetectStageInterceptor(QDString stageName, QDString description)
    : stageName_(std::move(stageName)), description_(std::move(description)) {}

void JDetectStageInterceptor::onStageStarted() {
    if (stageName_.getLength() != 0) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Detect: %s to %s", stageName_.c_str(),
                      description_.c_str());
    }
    notifyStarted();
}

void JDetectStageInterceptor::onStageCompleted() {
    logOutcome("OK");
    notifyCompleted();
}

void JDetectStageInterceptor::onStageFailed(QDResult result) {
    logOutcome("ERR");
    notifyFailed(std::move(result));
}

void JDetectStageInterceptor::onStageCancelled() {
    // A cancelled stage logs the same >ERR< outcome as a failed one.
    logOutcome("ERR");
    notifyCancelled();
}

void JDetectStageInterceptor::logOutcome(const char* outcome) const {
    if (stageName_.getLength() == 0) {
        return;
    }
    uint32_t index = 0;
    uint32_t count = 0;
    // The index is printed plus one, so the stage at index 0 of 3 logs as 1/3.
    JStageBase::getStageProgress(index, count);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Detect: %s to %s stage %u/%u >%s<",
                  stageName_.c_str(), description_.c_str(), index + 1, count, outcome);
}

}  // namespace sockets::jinet
