// A host look-up run on a scheduler's inter-thread pool: executeInThread asks the resolver on the
// pool worker and keeps the addresses; the derived class's completion reports them on the
// scheduler's thread. The host name is set before the task is handed to the pool; the worker
// touches nothing but this task's own fields.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JDnsTypes.h"
#include "sockets/jscheduler/JInterThreadTask.h"

namespace sockets::jscheduler {

class JDnsQueryTaskBase : public JInterThreadTask {
public:
    void setHostName(const QDString& hostName) { hostName_ = hostName; }
    const QDString& getHostName() const { return hostName_; }

    // On the pool worker: the host's addresses into the two lists; the look-up's failure handed up.
    QDResult executeInThread() override;
    // Makes the completion report to nobody.
    virtual void clearListener() = 0;

protected:
    QDString hostName_;
    TIpv4List ipv4_;  // written by the worker, read by the completion
    TIpv6List ipv6_;  // written by the worker, read by the completion
};

}  // namespace sockets::jscheduler
