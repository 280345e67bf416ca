/*
 * A task that, when run, cancels the held prompt and always reports no error.
 */
#include "sockets/jinet/auth/JCancelAcquisitionTask.h"

namespace sockets::jinet {

JCancelAcquisitionTask::JCancelAcquisitionTask(const ICredentialsUIPtr& ui)
    : QDTask("JCancelAcquisitionTask", 0), ui_(ui) {}

QDResult JCancelAcquisitionTask::run(QDThread*) {
    ui_->cancel();
    return QDError::eNoError;
}

}  // namespace sockets::jinet
