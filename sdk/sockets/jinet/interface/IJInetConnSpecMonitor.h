// The connection-spec monitor (service 302): sees every spec the store stores, with the stored
// proxy credentials that belong to it, through the monitor host (405). Implemented outside the
// network service; it must return at once, since it is called on the storing thread while the
// store holds its lock.
#pragma once

#include <memory>

#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IJInetConnSpecMonitor : public IJInetService {
public:
    // The stored spec, and its proxy credentials (three empty texts when none are stored). The
    // credentials are wiped when the call returns: a monitor copies what it keeps.
    virtual void notify(const ConnectionSpecPtr& spec, const JCredentials& credentials) = 0;
};

using IJInetConnSpecMonitorPtr = std::shared_ptr<IJInetConnSpecMonitor>;

}  // namespace sockets::jinet
