// Evaluates one proxy-script address for a discovery run: runs every script processor of the
// configuration on it through a combined processor, keeps the proxies they name (each with the
// largest level delta reported for it, at most kMaxProxies of them) and, once the processors have
// completed, hands them to the run's proxy resolver with the merged rank and source flags of the
// sniffers that reported the address; an address reported after that gets the same proxies with its
// own rank and flags. Points at the proxy resolver, which must outlive it. Owned by a shared pointer
// (the script collector's map); scheduler thread of the discovery run only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/sniff/IProxyResolver.h"
#include "sockets/jinet/sniff/IScriptProcessorCreator.h"
#include "sockets/jinet/sniff/IScriptProcessorListener.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JScriptUrlResolver : public IScriptProcessorListener,
                           public std::enable_shared_from_this<JScriptUrlResolver> {
public:
    // The most proxies kept from one script: a script may name thousands, each costing a look-up
    // and detectors.
    static constexpr size_t kMaxProxies = 32;

    enum EState : uint32_t {
        eStateNew = 0,
        eStateRunning = 1,
        eStateDone = 2,
    };

    JScriptUrlResolver(const QDString& url, const JSpecRank& rank, uint32_t sourceFlags,
                       IProxyResolver* resolver);

    // Hands a combined processor with one processor per creator to director (started at once while
    // its run is active). A combined processor that cannot be made is logged; the address then
    // yields nothing.
    void start(const TScriptProcessorCreatorList& creators, const jscheduler::JParallelDirectorPtr& director,
               const QDString& targetUrl);
    // A further report of the address while it is evaluated: rank merged, flags ORed.
    void merge(const JSpecRank& rank, uint32_t sourceFlags);
    // A further report after the evaluation: every proxy again with rank (plus its delta) and flags.
    void replay(const JSpecRank& rank, uint32_t sourceFlags) const;
    EState getState() const { return state_; }

    void handleScriptStarted() override {}
    // Every proxy with the merged rank and flags.
    void handleScriptCompleted() override;
    void handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) override;

private:
    // Orders proxies by kind, then host without regard to case, then port: one entry per proxy
    // however its host is written.
    struct CaseBlindOrder {
        bool operator()(const JProxyHostPort& first, const JProxyHostPort& second) const;
    };

    // Every proxy to the resolver with a copy of rank moved by its delta.
    void forward(const JSpecRank& rank, uint32_t sourceFlags) const;

    const QDString url_;
    JSpecRank rank_;                                             // merged over the reports
    uint32_t sourceFlags_;                                       // ORed over the reports
    IProxyResolver* const resolver_;                             // not owned
    std::map<JProxyHostPort, int32_t, CaseBlindOrder> proxies_;  // level delta by proxy
    EState state_ = eStateNew;
    bool dropLogged_ = false;  // the cap was reported once
};

using JScriptUrlResolverPtr = std::shared_ptr<JScriptUrlResolver>;

}  // namespace sockets::jinet
