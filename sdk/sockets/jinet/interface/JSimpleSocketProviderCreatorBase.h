// The common part of the probe and fast-failover creators: a simple socket provider for one
// server, with the broker's cached JEDI connection-spec provider, labelled and switched as the concrete
// creator says.
#pragma once

#include "sockets/jinet/interface/ISimpleSocketProviderCreator.h"
#include "sockets/jinet/interface/JConnectionProviderCreator.h"

namespace sockets::jinet {

class JSimpleSocketProviderCreatorBase : public JConnectionProviderCreator<ISimpleSocketProviderCreator> {
public:
    QDResult createSocketProvider(const TAddress& address, const TAddress& hostName, const TPortList& ports,
                                  ISimpleSocketProviderPtr& out) override;

protected:
    // The provider's label (its name is the label and " connect"), for-SSL and logging switches.
    JSimpleSocketProviderCreatorBase(const char* label, bool forSsl, bool logging)
        : label_(label), forSsl_(forSsl), logging_(logging) {}

private:
    const char* const label_;
    const bool forSsl_;
    const bool logging_;
};

}  // namespace sockets::jinet
