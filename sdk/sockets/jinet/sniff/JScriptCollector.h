// The script collector of a discovery run (IScriptCollector): evaluates each distinct script address
// once, through one JScriptUrlResolver per address (compared byte for byte), and lets the resolvers
// hand the proxies found to the run's proxy resolver. Wired by the discovery coordinator; points at
// the creator list (the configuration's), the run's director and the proxy resolver, which must
// outlive it. Scheduler thread of the discovery run only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/sniff/IProxyResolver.h"
#include "sockets/jinet/sniff/IScriptCollector.h"
#include "sockets/jinet/sniff/IScriptProcessorCreator.h"
#include "sockets/jinet/sniff/JScriptUrlResolver.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JScriptCollector : public IScriptCollector {
public:
    // Each is set before the first script arrives.
    void setCreators(const TScriptProcessorCreatorList* creators) { creators_ = creators; }
    void setDirector(const jscheduler::JParallelDirectorPtr& director) { director_ = director; }
    void setResolver(IProxyResolver* resolver) { resolver_ = resolver; }
    // The address the proxies are wanted for.
    void setTargetUrl(const QDString& url) { targetUrl_ = url; }

    // A new address is evaluated; one being evaluated merges the report; one evaluated already
    // replays its proxies with this report's rank and flags.
    void addScript(const QDString& url, const JSpecRank& rank, uint32_t sourceFlags) override;

private:
    const TScriptProcessorCreatorList* creators_ = nullptr;  // not owned; null: no processors
    jscheduler::JParallelDirectorPtr director_;              // the run's
    IProxyResolver* resolver_ = nullptr;                     // not owned
    QDString targetUrl_;
    std::map<std::string, JScriptUrlResolverPtr> resolvers_;  // by script address, byte-wise
};

}  // namespace sockets::jinet
