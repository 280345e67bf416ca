// The connect binder of the JEDI, UDP and HTTPS socket providers: connects by the acquired connection spec to
// the addresses the provider bound, one after another with the fail-over coordinator, and hands
// the first connected socket with its address's index to the client. The provider hears how the
// run over its list ended through the advisory listener, held weakly.
//
// Calling order: create, the base's setters, setAdvisoryListener and setAddresses, then start or
// startFor. Owned by a shared pointer from birth; scheduler thread of the start; no lock.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/IFailOverTransactionBinder.h"
#include "sockets/jinet/connect/JCifoConnectCoordinator.h"
#include "sockets/jinet/connect/JConnectBinderBase.h"
#include "sockets/jinet/connect/JWeakAdvisoryListener.h"

namespace sockets::jinet {

class JCifoConnectBinder : public JConnectBinderBase, public IFailOverTransactionBinder {
public:
    // The coordinator's failure handed up, or 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JCifoConnectBinder>& out);

    void setAdvisoryListener(const std::weak_ptr<IConnectAdvisoryListener>& listener) override;
    // The data of the connection-spec provider's group holding the first address goes to the coordinator as
    // the server id, then the list.
    void setAddresses(const JAddressList& addresses, uint32_t firstIndex) override;

protected:
    explicit JCifoConnectBinder(std::shared_ptr<JCifoConnectCoordinator> coordinator)
        : JConnectBinderBase(coordinator), cifo_(std::move(coordinator)) {}

private:
    const std::shared_ptr<JCifoConnectCoordinator> cifo_;  // never empty
    JWeakAdvisoryListener advisory_;
};

}  // namespace sockets::jinet
