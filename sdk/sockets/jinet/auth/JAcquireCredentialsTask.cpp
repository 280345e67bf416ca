/*
 * Runs one blocking credentials prompt on a pool worker and hands its outcome to the store through
 * the acquisition listener. The UI fills entry_ in place, starting from the prefill, and exactly
 * one of onCancelled, onFailed or onAcquired follows, each given both keys.
 */
#include "sockets/jinet/auth/JAcquireCredentialsTask.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

JAcquireCredentialsTask::JAcquireCredentialsTask(const ICredentialsUIPtr& ui,
                                                 ICredentialsAcquisitionListener* listener,
                                                 const JCredentialsKey& first, const JCredentialsKey& second,
                                                 const JCredentials& prefill, bool transient)
    : QDTask("JAcquireCredentialsTask", 0),
      first_(first),
      second_(second),
      entry_{prefill, false},
      transient_(transient),
      ui_(ui),
      listener_(listener) {}

QDResult JAcquireCredentialsTask::run(QDThread*) {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Displaying proxy credentials dialog");
    // The user judges a request by who asks: the party's address goes beside the realm it claims.
    const JCredentialsKey realmKey = second_.isGiven() ? second_ : JCredentialsKey(first_.getScheme(), "");
    const QDResult answer =
        ui_->acquireCredentials(realmKey, first_.getQualifier(), entry_.credentials, &entry_.persist);
    // The user's remember choice is overridden after the prompt returns, so a transient prompt is
    // never persisted even when the user ticked it.
    entry_.persist = entry_.persist && !transient_;
    // Cancellation (2028) is split off before the generic failure branch; every other non-2000
    // code, a 2024 time-out included, goes to onFailed.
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
    // The outcome travels only through the listener, so the task itself reports success whatever
    // the user did.
    return QDError::eNoError;
}

}  // namespace sockets::jinet
