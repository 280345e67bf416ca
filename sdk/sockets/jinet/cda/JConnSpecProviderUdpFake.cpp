/*
 * Derives a UDP connection spec from a JEDI one. The cached base gets a JEDI protocol alongside
 * the given protocol, and specStored turns each JEDI connection spec the store hands over into a
 * direct UDP connection spec for the waiting client.
 */
#include "sockets/jinet/cda/JConnSpecProviderUdpFake.h"

#include <utility>

#include "sockets/jinet/protocol/JInetProtocolJedi.h"

namespace sockets::jinet {

JConnSpecProviderUdpFake::JConnSpecProviderUdpFake(std::shared_ptr<IJInetProtocol> protocol)
    : JConnSpecProviderCached(std::move(protocol),
                              std::shared_ptr<IJInetProtocol>(std::make_shared<JInetProtocolJedi>(0))) {}

void JConnSpecProviderUdpFake::specStored(const JConnectionSpecPtr& spec) {
    const IConnectionSpecListenerPtr listener = getListener();
    if (listener == nullptr) {
        return;
    }
    if (spec->type != eConnectionDirect && spec->type != eConnectionSsl) {
        listener->handleSpecAcquireFailed(QDResult(2008, "No direct connection"));
        return;
    }
    if (getPorts().empty()) {
        listener->handleSpecAcquireFailed(QDResult(2008, "No port"));
        return;
    }
    // The stored JEDI connection spec stays unchanged. The port is the first of getPorts, narrowed
    // to 16 bits: {123, 80} gives 123.
    const auto udp = std::make_shared<JConnectionSpec>(*spec);
    udp->type = eConnectionDirect;
    udp->protocol = eProtocolUdp;
    udp->port = static_cast<uint16_t>(getPorts().front());
    listener->handleSpecAcquired(udp);
}

}  // namespace sockets::jinet
