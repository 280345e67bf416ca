/*
 * Evaluates each script address once per run. The first report of an address starts a resolver,
 * and later reports update that resolver.
 */
#include "sockets/jinet/sniff/JScriptCollector.h"

#include <memory>

namespace sockets::jinet {

void JScriptCollector::addScript(const QDString& url, const JSpecRank& rank, uint32_t sourceFlags) {
    const auto found = resolvers_.find(url.c_str());
    if (found != resolvers_.end()) {
        // A finished resolver re-reports its proxies, and a running one folds the report in.
        if (found->second->getState() == JScriptUrlResolver::eStateDone) {
            found->second->replay(rank, sourceFlags);
        } else {
            found->second->merge(rank, sourceFlags);
        }
        return;
    }
    const JScriptUrlResolverPtr resolver =
        std::make_shared<JScriptUrlResolver>(url, rank, sourceFlags, resolver_);
    resolvers_.emplace(url.c_str(), resolver);
    // This empty list is passed when no creator list was set.
    static const TScriptProcessorCreatorList kNoCreators;
    resolver->start(creators_ != nullptr ? *creators_ : kNoCreators, director_, targetUrl_);
}

}  // namespace sockets::jinet
