// The UDP provider that takes the JEDI connection spec as its evidence: when JEDI reaches the target directly
// (Direct or SSL), UDP goes direct on the provider's first port; any other JEDI connection spec gives 2008
// "No direct connection", and no port at all 2008 "No port".
#pragma once

#include <memory>

#include "sockets/jinet/cda/JConnSpecProviderCached.h"

namespace sockets::jinet {

class JConnSpecProviderUdpFake : public JConnSpecProviderCached {
public:
    explicit JConnSpecProviderUdpFake(std::shared_ptr<IJInetProtocol> protocol);

    // The JEDI connection spec the store handed over, for the remembered client.
    void specStored(const JConnectionSpecPtr& spec) override;
};

}  // namespace sockets::jinet
