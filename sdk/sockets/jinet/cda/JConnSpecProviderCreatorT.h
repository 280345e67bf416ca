// The creators of the detecting and the simple providers: each call makes a new provider of
// TProvider with a new protocol object of TProtocol and keeps no record of it. The JEDI creators hand
// their installer's option to every JEDI protocol object they make.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/cda/JConnSpecProviderCached.h"
#include "sockets/jinet/cda/JConnSpecProviderCda.h"
#include "sockets/jinet/cda/JConnSpecProviderDirect.h"
#include "sockets/jinet/cda/JConnSpecProviderUdpFake.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"
#include "sockets/jinet/protocol/JInetProtocolUdp.h"

namespace sockets::jinet {

// How the creators make a provider of TProvider over a protocol object.
template <class TProvider>
struct JSpecProviderMaker {
    static IConnectionSpecProviderPtr make(std::shared_ptr<IJInetProtocol> protocol) {
        return std::make_shared<TProvider>(std::move(protocol));
    }
};

// The detecting provider is made only by its factory; empty when it cannot be allocated.
template <>
struct JSpecProviderMaker<JConnSpecProviderCda> {
    static IConnectionSpecProviderPtr make(std::shared_ptr<IJInetProtocol> protocol) {
        JConnSpecProviderCdaPtr provider;
        return JConnSpecProviderCda::create(std::move(protocol), provider)._isQDResultError() ? nullptr
                                                                                              : provider;
    }
};

template <class TProvider, class TProtocol, uint32_t Id>
class JConnSpecProviderCreatorT : public IConnectionSpecProviderCreator {
public:
    uint32_t getServiceId() const override { return Id; }
    IConnectionSpecProviderPtr createProvider(const TPortList& /*ports*/) override {
        return JSpecProviderMaker<TProvider>::make(std::make_shared<TProtocol>());
    }
};

template <class TProvider, uint32_t Id>
class JConnSpecProviderJediCreatorT : public IConnectionSpecProviderCreator {
public:
    explicit JConnSpecProviderJediCreatorT(int32_t option) : option_(option) {}

    uint32_t getServiceId() const override { return Id; }
    IConnectionSpecProviderPtr createProvider(const TPortList& /*ports*/) override {
        return JSpecProviderMaker<TProvider>::make(std::make_shared<JInetProtocolJedi>(option_));
    }

private:
    const int32_t option_;
};

using JConnSpecProviderJediCreator = JConnSpecProviderJediCreatorT<JConnSpecProviderCda, 100>;
using JConnSpecProviderJediCachedCreator = JConnSpecProviderJediCreatorT<JConnSpecProviderCached, 101>;
using JConnSpecProviderJediDirectCreator = JConnSpecProviderJediCreatorT<JConnSpecProviderDirect, 102>;
using JConnSpecProviderUdpFakeCreator =
    JConnSpecProviderCreatorT<JConnSpecProviderUdpFake, JInetProtocolUdp, 103>;
using JConnSpecProviderUdpDirectCreator =
    JConnSpecProviderCreatorT<JConnSpecProviderDirect, JInetProtocolUdp, 103>;
using JConnSpecProviderHttpCreator = JConnSpecProviderCreatorT<JConnSpecProviderCda, JInetProtocolHttp, 104>;
using JConnSpecProviderHttpDirectCreator =
    JConnSpecProviderCreatorT<JConnSpecProviderDirect, JInetProtocolHttp, 105>;
using JConnSpecProviderHttpsCreator =
    JConnSpecProviderCreatorT<JConnSpecProviderCda, JInetProtocolHttps, 106>;
using JConnSpecProviderHttpsDirectCreator =
    JConnSpecProviderCreatorT<JConnSpecProviderDirect, JInetProtocolHttps, 107>;

}  // namespace sockets::jinet
