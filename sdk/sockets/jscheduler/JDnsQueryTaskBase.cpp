#include "sockets/jscheduler/JDnsQueryTaskBase.h"

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jscheduler {

// On the pool worker, both lists are emptied and then filled by JDnsUtil::ipFromString for the
// host name, whose failure is passed up.
QDResult JDnsQueryTaskBase::executeInThread() {
    ipv4_.clear();
    ipv6_.clear();
    QD_RETURN_IF_ERROR(JDnsUtil::ipFromString(hostName_, ipv4_, ipv6_));
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
