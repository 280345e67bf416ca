// The proxy resolver of a discovery run (IProxyResolver): looks each distinct proxy up once and
// reports it, with the merged rank and flags of its reports, to its collector. Proxies are the same
// when kind, host (without regard to case) and port are. A host that is neither a DNS name nor an
// address literal is dropped: hosts come unchecked from scripts, files and settings, and end up in
// look-ups, request lines and the saved lists. The map lives as long as the resolver, so a proxy
// whose look-up has ended is not looked up again in a later run. Not owned: the collector. Scheduler thread
// of the run only.
#pragma once

#include <map>

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/sniff/IProxyCollector.h"
#include "sockets/jinet/sniff/IProxyResolver.h"
#include "sockets/jinet/sniff/JProxyResolveHolder.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JProxyResolver : public IProxyResolver {
public:
    // Where the look-ups run; set before the first proxy arrives.
    void setDirector(const jscheduler::JParallelDirectorPtr& director) { director_ = director; }
    // Where resolved proxies go; set before the first proxy arrives.
    void setCollector(IProxyCollector* collector) { collector_ = collector; }

    void addProxy(const JProxyHostPort& proxy, const JSpecRank& rank, const JDetectionFlags& flags) override;
    // Forgets the proxies whose look-up an ended run cancelled or left queued: kept, they would never
    // be reported again, as a known proxy is not looked up twice.
    void dropUnresolved();

    // A DNS name (letters, digits, "-", "_" and ".", 1 to 253 bytes) or an IPv4 or IPv6 literal.
    static bool isAcceptableHost(const QDString& host);

private:
    // By kind, then host without regard to case, then port.
    struct CaseBlindLess {
        bool operator()(const JProxyHostPort& left, const JProxyHostPort& right) const;
    };

    jscheduler::JParallelDirectorPtr director_;
    IProxyCollector* collector_ = nullptr;  // not owned
    std::map<JProxyHostPort, JProxyResolveHolderPtr, CaseBlindLess> holders_;
};

}  // namespace sockets::jinet
