// Closes the prompt being shown, from a second worker of the credentials store's pool, so that the
// store's shutdown can wait for the prompt's thread to end.
#pragma once

#include "qdrt/threads/QDTask.h"
#include "sockets/jinet/auth/ICredentialsUI.h"

namespace sockets::jinet {

class JCancelAcquisitionTask : public QDTask {
public:
    // Named "JCancelAcquisitionTask", id 0.
    explicit JCancelAcquisitionTask(const ICredentialsUIPtr& ui);

    // The prompt's cancel; 2000.
    QDResult run(QDThread* thread) override;

private:
    const ICredentialsUIPtr ui_;  // never null
};

}  // namespace sockets::jinet
