#include "sockets/jinet/auth/JAcquireCredentialsTask.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

JAcquireCredentialsTask::JAcquireCredentialsTask(const ICredentialsUIPtr& ui,
                                                 ICredentialsAcquisitionListener* listener,
                                                 const JCredentialsKey& first, const JCredentialsKey& second)
    : QDTask("JAcquireCredentialsTask", 0), first_(first), second_(second), ui_(ui), listener_(listener) {}

QDResult JAcquireCredentialsTask::run(QDThread*) {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Displaying proxy credentials dialog");
    // A realm tells the user more than a proxy address, so the realm key is shown when it has one.
    const JCredentialsKey* shown = &first_;
    if (first_.getQualifier().isEmpty() == QDStatus::eYes && second_.getScheme() == first_.getScheme()) {
        shown = &second_;
    }
    const QDResult answer = ui_->acquireCredentials(*shown, entry_.credentials, &entry_.persist);
    if (answer.getCode() == QDError::eUserCanceled) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Proxy credentials cancelled");
        listener_->onCancelled(first_, second_);
    } else if (answer.getCode() != QDError::eNoError) {
        answer.logInfo("Proxy credentials failed");
        listener_->onFailed(first_, second_, answer);
    } else {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Proxy credentials acquired");
        listener_->onAcquired(first_, second_, entry_);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
