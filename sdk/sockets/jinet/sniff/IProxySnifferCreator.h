// A proxy-sniffer creator: proxy discovery asks each creator of the configuration's lists for a
// sniffer of its source per run. The configuration owns the lists; they are fixed once it is made.
#pragma once

#include <memory>
#include <vector>

namespace sockets::jinet {

class IProxyResolver;
class IScriptCollector;
class JProxySnifferBase;

class IProxySnifferCreator {
public:
    virtual ~IProxySnifferCreator() = default;

    // The creator's display name, such as "Safari"; lives as long as the creator.
    virtual const char* getName() const = 0;
    // A new sniffer of the creator's source, reporting proxies to resolver or scripts to collector
    // (whichever its kind reports to; neither is owned, and both must outlive the sniffer's start).
    virtual std::shared_ptr<JProxySnifferBase> createSniffer(IProxyResolver* resolver,
                                                             IScriptCollector* collector) const = 0;
};

using IProxySnifferCreatorPtr = std::shared_ptr<IProxySnifferCreator>;
// Creators in the order their sniffers run.
using TProxySnifferCreatorList = std::vector<IProxySnifferCreatorPtr>;
using TProxySnifferCreatorListPtr = std::shared_ptr<TProxySnifferCreatorList>;

}  // namespace sockets::jinet
