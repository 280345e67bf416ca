// A provider of one configured connection spec: every request gets its own copy, inside the request.
#pragma once

#include <memory>

#include "sockets/jinet/cda/JConnSpecProviderSimple.h"

namespace sockets::jinet {

class JConnSpecProviderExplicit : public JConnSpecProviderSimple {
public:
    // Shares the installer's connection spec; never changes it.
    JConnSpecProviderExplicit(std::shared_ptr<IJInetProtocol> protocol, JConnectionSpecPtr spec);

    void acquireSpec(jscheduler::IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) override;
    void cancelAcquire(jscheduler::IScheduler* /*scheduler*/,
                       IConnectionSpecListener* /*listener*/) override {}

    const JConnectionSpecPtr& getExplicitSpec() const { return spec_; }

private:
    const JConnectionSpecPtr spec_;
};

}  // namespace sockets::jinet
