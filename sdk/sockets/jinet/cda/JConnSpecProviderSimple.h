// The base of the providers that detect nothing and answer from what they already know: they have
// no running state (start and stop change nothing, a stopped one can be used again), ignore a CDA
// request and never answer a one-address request, which the asking client's own time-out ends.
#pragma once

#include <memory>

#include "sockets/jinet/cda/JConnSpecProviderBase.h"

namespace sockets::jinet {

class JConnSpecProviderSimple : public JConnSpecProviderBase {
public:
    using JConnSpecProviderBase::JConnSpecProviderBase;

    void start() override {}
    void stop() override {}
    void requestCda() override {}
    void reacquireSpec(const JAddressPtr& /*address*/, bool /*possibleResolveFailure*/,
                       jscheduler::IScheduler* /*scheduler*/,
                       const IConnectionSpecListenerPtr& /*listener*/) override {}
};

}  // namespace sockets::jinet
