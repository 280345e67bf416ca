// The resolver's record of one distinct proxy: its look-up, the addresses found and the rank and
// flags of every report of it. Reports the proxy to the collector once the look-up has found an
// address, and again for each later report; a proxy that found none is never passed on. Held by
// shared pointer by its resolver; its look-up task refers to it weakly. Scheduler thread of the run
// only.
#pragma once

#include <memory>

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/IProxyCollector.h"
#include "sockets/jinet/sniff/IProxyResolveListener.h"
#include "sockets/jinet/sniff/JProxyResolveTask.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JProxyResolveHolder : public IProxyResolveListener,
                            public std::enable_shared_from_this<JProxyResolveHolder> {
public:
    // Not resolved, no address; collector is not owned and outlives the holder's reports.
    JProxyResolveHolder(IProxyCollector* collector, const JProxyHostPort& proxy, const JSpecRank& rank,
                        const JDetectionFlags& flags);

    // A further report: merged; once resolved, reported at once with the report's own values.
    void addReport(const JSpecRank& rank, const JDetectionFlags& flags);
    // Queues the look-up first on director (started at once while the run goes on).
    void startResolve(const jscheduler::JParallelDirectorPtr& director);
    // The look-up has ended, found or not.
    bool isResolved() const { return resolved_; }

    void handleProxyResolved(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) override;
    void handleProxyResolveFailed(const QDResult& failure) override;

private:
    void report(const JSpecRank& rank, const JDetectionFlags& flags);

    IProxyCollector* const collector_;  // not owned
    const JProxyHostPort proxy_;
    jscheduler::IPV4 ipv4_ = 0;
    jscheduler::IPV6 ipv6_ = {};
    JSpecRank rank_;
    JDetectionFlags flags_;
    JProxyResolveTaskPtr task_;
    bool resolved_ = false;  // the look-up has ended, found or not
};

using JProxyResolveHolderPtr = std::shared_ptr<JProxyResolveHolder>;

}  // namespace sockets::jinet
