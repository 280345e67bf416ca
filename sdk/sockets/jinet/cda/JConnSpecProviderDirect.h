// A provider that always answers a direct connection on its first port, inside the request, with
// source Manual and its protocol. With no port at all it answers 2008 "No port".
#pragma once

#include "sockets/jinet/cda/JConnSpecProviderSimple.h"

namespace sockets::jinet {

class JConnSpecProviderDirect : public JConnSpecProviderSimple {
public:
    using JConnSpecProviderSimple::JConnSpecProviderSimple;

    void acquireSpec(jscheduler::IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) override;
    void cancelAcquire(jscheduler::IScheduler* /*scheduler*/,
                       IConnectionSpecListener* /*listener*/) override {}
};

}  // namespace sockets::jinet
