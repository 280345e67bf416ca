// The proxy collector of a discovery run (IProxyCollector): merges the reports that denote the same
// proxy (an address first known alone takes the name of a later report that resolves to it),
// passes each new or confirmed proxy to its listener with what it has gathered so far, and saves the
// collection in the settings, where the settings-store sniffer of a later run reads it. Made by the
// detection phase, which stops the discovery coordinator before the collector goes: the resolver's
// look-ups point at it. Not owned: the configuration and the listener. Scheduler thread of the run
// only.
#pragma once

#include <map>

#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/IProxyCollector.h"
#include "sockets/jinet/sniff/IProxyListener.h"

namespace sockets::jinet {

class JInetConfig;

class JProxyCollector : public IProxyCollector {
public:
    // Whose persistent context saves the proxies.
    void setConfig(JInetConfig* config) { config_ = config; }
    // Told of every report; null: nobody.
    void setListener(IProxyListener* listener) { listener_ = listener; }

    void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                  const JDetectionFlags& flags) override;

    // Writes "Proxy" and "ProxyNotes" (HTTP proxies) and "SOCKS" (the others) under ConnectionInfo,
    // each only when it has an item; failures of the store are ignored.
    void saveProxies();

private:
    struct Entry {
        JSpecRank rank;
        JDetectionFlags flags;
    };

    void tell(const JProxyDescriptor& proxy, const Entry& entry);

    JInetConfig* config_ = nullptr;       // not owned
    IProxyListener* listener_ = nullptr;  // not owned
    std::map<JProxyDescriptor, Entry> proxies_;
};

}  // namespace sockets::jinet
