// The common part of the socket-provider creators, over one creator family's interface: keeps what
// the instance gives a creator when it installs it (the configuration, the authentication provider
// and the broker, in that order) and makes the fail-over providers of the list families. A
// creation operation may only run after the three were set.
//
// Points at the configuration and the broker, which the instance keeps as long as the creator;
// shares the authentication provider. Set up during installation, then only read: the creation
// operations may run on any thread.
#pragma once

#include <memory>
#include <new>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/connect/IConnectionSpecProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JServerValidation.h"
#include "sockets/jinet/interface/JSpecProviderBroker.h"

namespace sockets::jinet {

template <class TInterface>
class JConnectionProviderCreator : public TInterface {
public:
    void setConfig(JInetConfig* config) override { config_ = config; }
    void setAuthProvider(const JAuthProviderPtr& provider) override { authProvider_ = provider; }
    void setBroker(JSpecProviderBroker* broker) override { broker_ = broker; }

protected:
    // literalNamesPeer: the targets given by an address alone are checked against that address when
    // reached over TLS (JAddress), as a web server named by its address is.
    explicit JConnectionProviderCreator(bool literalNamesPeer = false)
        : literalNamesPeer_(literalNamesPeer) {}

    // A broker lookup over an address list that says whether the provider is shared.
    using TListLookup = QDResult (JSpecProviderBroker::*)(const JAddressList&, const PortList&,
                                                          IConnectionSpecProviderPtr&, bool&);

    // 2035 until the instance set the configuration and the broker.
    QDResult checkSetUp() const {
        QD_CHECK_STATE(config_ != nullptr && broker_ != nullptr);
        return QDError::eNoError;
    }

    // Validates the servers, makes TProvider from arguments, gives it the configuration, the
    // authentication provider and the targets, then the connection-spec provider lookup finds for the targets
    // and ports: 2000 with out, else the failing step's code (2004 when TProvider cannot be made).
    template <class TProvider, class... TArguments>
    QDResult makeFailOverProvider(const char* function, const TAddressList& addresses,
                                  const TAddressList& hostNames, const TPortList& ports, TListLookup lookup,
                                  std::shared_ptr<TProvider>& out, const TArguments&... arguments) {
        QD_RETURN_IF_ERROR(checkSetUp());
        JAddressList targets;
        QD_RETURN_IF_ERROR(validateServers(function, config_->getAddressResolver(), addresses, hostNames,
                                           ports, literalNamesPeer_, targets));
        std::shared_ptr<TProvider> provider(new (std::nothrow) TProvider(arguments...));
        if (provider == nullptr) {
            return QD_ERROR_OCCURRED(QDError::eNoMemory);
        }
        provider->setConfig(config_);
        provider->setAuthProvider(authProvider_);
        provider->setAddresses(targets);
        IConnectionSpecProviderPtr specProvider;
        bool shared = false;
        QD_RETURN_IF_ERROR((broker_->*lookup)(targets, ports, specProvider, shared));
        provider->setSpecProvider(specProvider);
        provider->setSingleton(shared);
        out = std::move(provider);
        return QDError::eNoError;
    }

    const bool literalNamesPeer_;    // given to every target (JAddress)
    JInetConfig* config_ = nullptr;  // not owned; null until set
    JAuthProviderPtr authProvider_;
    JSpecProviderBroker* broker_ = nullptr;  // not owned; null until set
};

}  // namespace sockets::jinet
