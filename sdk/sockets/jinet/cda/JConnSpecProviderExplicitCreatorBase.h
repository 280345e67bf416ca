// The creators of explicit providers: they hold the installer's connection spec (and, for JEDI, the option of
// the protocol objects) and make a provider only for port lists that hold the connection spec's port. The
// concrete creators differ only in the service id they report.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/cda/JConnSpecProviderExplicit.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"

namespace sockets::jinet {

class JConnSpecProviderExplicitCreatorBase : public IConnectionSpecProviderCreator {
public:
    // Shares the installer's connection spec with every provider it makes.
    explicit JConnSpecProviderExplicitCreatorBase(JConnectionSpecPtr spec) : spec_(std::move(spec)) {}

    // None unless one of the ports is the connection spec's.
    IConnectionSpecProviderPtr createProvider(const TPortList& ports) override {
        if (std::find(ports.begin(), ports.end(), uint32_t{spec_->port}) == ports.end()) {
            return nullptr;
        }
        return std::make_shared<JConnSpecProviderExplicit>(createProtocol(), spec_);
    }

protected:
    virtual std::shared_ptr<IJInetProtocol> createProtocol() const = 0;

private:
    const JConnectionSpecPtr spec_;
};

class JConnSpecProviderJediExplicitCreatorBase : public JConnSpecProviderExplicitCreatorBase {
public:
    JConnSpecProviderJediExplicitCreatorBase(JConnectionSpecPtr spec, int32_t option)
        : JConnSpecProviderExplicitCreatorBase(std::move(spec)), option_(option) {}

protected:
    std::shared_ptr<IJInetProtocol> createProtocol() const override {
        return std::make_shared<JInetProtocolJedi>(option_);
    }

private:
    const int32_t option_;
};

template <class TProtocol>
class JConnSpecProviderPlainExplicitCreatorBaseT : public JConnSpecProviderExplicitCreatorBase {
public:
    using JConnSpecProviderExplicitCreatorBase::JConnSpecProviderExplicitCreatorBase;

protected:
    std::shared_ptr<IJInetProtocol> createProtocol() const override { return std::make_shared<TProtocol>(); }
};

using JConnSpecProviderHttpExplicitCreatorBase =
    JConnSpecProviderPlainExplicitCreatorBaseT<JInetProtocolHttp>;
using JConnSpecProviderHttpsExplicitCreatorBase =
    JConnSpecProviderPlainExplicitCreatorBaseT<JInetProtocolHttps>;

// One concrete explicit creator: TBase with the service id Id.
template <class TBase, uint32_t Id>
class JConnSpecProviderExplicitCreatorT : public TBase {
public:
    using TBase::TBase;
    uint32_t getServiceId() const override { return Id; }
};

using JConnSpecProviderJediExplicitCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderJediExplicitCreatorBase, 100>;
using JConnSpecProviderJediExplicitCachedCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderJediExplicitCreatorBase, 101>;
using JConnSpecProviderJediExplicitDirectCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderJediExplicitCreatorBase, 102>;
using JConnSpecProviderHttpExplicitCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderHttpExplicitCreatorBase, 104>;
using JConnSpecProviderHttpExplicitDirectCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderHttpExplicitCreatorBase, 105>;
using JConnSpecProviderHttpsExplicitCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderHttpsExplicitCreatorBase, 106>;
using JConnSpecProviderHttpsExplicitDirectCreator =
    JConnSpecProviderExplicitCreatorT<JConnSpecProviderHttpsExplicitCreatorBase, 107>;

}  // namespace sockets::jinet
