// The base of the protocol objects: the protocol's number and name, set once by the concrete
// class, seen through all four of its views; the ranking that HTTP, HTTPS and JEDI share; the
// connection plans and the choice of detectors that HTTPS and JEDI share. Immutable after
// construction; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JLinearDetectorBase.h"
#include "sockets/jinet/protocol/ICandidateGenerator.h"
#include "sockets/jinet/protocol/IJInetProtocol.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"
#include "sockets/jinet/protocol/ISpecRanker.h"

namespace sockets::jinet {

class JInetProtocolBase : public IJInetProtocol,
                          public ISpecRanker,
                          public ISpecCompiler,
                          public ICandidateGenerator {
public:
    // id: an EJInetProtocol value; name: a static text.
    JInetProtocolBase(uint32_t id, const char* name) : id_(id), name_(name) {}
    JInetProtocolBase(const JInetProtocolBase&) = delete;
    JInetProtocolBase& operator=(const JInetProtocolBase&) = delete;

    uint32_t getProtocolId() const override { return id_; }
    const char* getProtocolName() const override { return name_; }
    ISpecRanker* getSpecRanker() override { return this; }
    ISpecCompiler* getSpecCompiler() override { return this; }
    ICandidateGenerator* getCandidateGenerator() override { return this; }

    // The connection spec's rank value (level plus count); kUnranked when connection spec or extra is empty.
    uint32_t rankSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) const override;

protected:
    // The rank of a candidate the protocol does not rank.
    static constexpr uint32_t kUnranked = 0xFFFFFFFF;
    // The port of plain HTTP, the preferred port of HTTP's proxy detectors.
    static constexpr uint16_t kHttpPort = 80;
    // The port of TLS, the preferred port of HTTPS's and JEDI's proxy detectors.
    static constexpr uint16_t kTlsPort = 443;

    // 4002 "no connection to host": the connection spec's connection type has no plan for the protocol.
    static QDResult noPlan();
    // The connection to the server that HTTPS and JEDI share: direct (types 1 and 32), the CONNECT
    // tunnel through an HTTP proxy (2), SOCKS (4) or a transparent proxy (8), the proxy stages with
    // the target's authenticator and response listener. False, nothing added, for another type.
    static bool buildTunnelPlan(const JPlanBuilder& builder);

    // The port at position index of ports in port; false when the list is shorter.
    static bool portAt(const TPortList& ports, uint32_t index, uint16_t& port);
    // Whether port is in ports.
    static bool listsPort(const TPortList& ports, uint16_t port);

    // A new detector T (args: what T takes besides its record), or empty when it cannot be made:
    // the run then simply has one candidate fewer, so the factory's result is not needed.
    template <class T, class... Args>
    static JLinearDetectorBasePtr makeDetector(Args&&... args) {
        std::shared_ptr<T> detector;
        static_cast<void>(JConnectDetectorBase::create(detector, std::forward<Args>(args)...));
        return detector;
    }

    // The direct detector that HTTPS and JEDI share for the port at index: Direct443 on 443,
    // Transparent on 80 while 443 is listed too, Other with the port on any other. lead: what the
    // protocol's detectors take first. Empty past the end of the list.
    template <class Direct443, class Transparent, class Other, class... Lead>
    static JLinearDetectorBasePtr createTlsDirectDetector(bool byName, bool useIpv6, const TPortList& ports,
                                                          uint32_t index, const Lead&... lead) {
        uint16_t port = 0;
        if (!portAt(ports, index, port)) {
            return nullptr;
        }
        JLinearDetectorBasePtr detector;
        if (port == kTlsPort) {
            detector = makeDetector<Direct443>(lead..., byName, useIpv6);
        } else if (port == kHttpPort && listsPort(ports, kTlsPort)) {
            detector = makeDetector<Transparent>(lead..., byName, useIpv6);
        } else {
            detector = makeDetector<Other>(lead..., byName, useIpv6);
            if (detector != nullptr) {
                detector->setPort(port);
            }
        }
        return withAddressFlags(detector, byName, useIpv6);
    }

    // The proxy detector: HttpProxy through an HTTP proxy, only when preferredPort is listed;
    // Socks through a SOCKS proxy; none through any other kind or with no port listed. The
    // detector's port is preferredPort when listed, else the first listed. lead: what the
    // protocol's detectors take first.
    template <class HttpProxy, class Socks, class... Lead>
    static JLinearDetectorBasePtr createProxyDetectorOf(uint16_t preferredPort, bool byName, bool useIpv6,
                                                        const JProxyDescriptor& proxy, const JSpecRank& rank,
                                                        const JDetectionFlags& flags, const TPortList& ports,
                                                        const Lead&... lead) {
        if (ports.empty()) {
            return nullptr;
        }
        const bool preferredListed = listsPort(ports, preferredPort);
        JLinearDetectorBasePtr detector;
        if (proxy.kind == eProxyHttp && preferredListed) {
            detector = makeDetector<HttpProxy>(lead...);
        } else if (proxy.kind == eProxySocks) {
            detector = makeDetector<Socks>(lead...);
        }
        if (detector == nullptr) {
            return nullptr;
        }
        detector->setPort(preferredListed ? preferredPort : static_cast<uint16_t>(ports.front()));
        detector->setByName(byName);
        detector->setIpv6(useIpv6);
        detector->setRank(rank);
        detector->setDetectionFlags(flags);
        detector->setProxy(proxy);
        return detector;
    }

    // The by-name and IPv6 flags every direct detector gets; an empty detector stays empty.
    static JLinearDetectorBasePtr withAddressFlags(JLinearDetectorBasePtr detector, bool byName,
                                                   bool useIpv6);

private:
    const uint32_t id_;
    const char* const name_;
};

}  // namespace sockets::jinet
