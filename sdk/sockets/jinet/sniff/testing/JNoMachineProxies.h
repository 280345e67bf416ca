// Test helper: for its lifetime proxy discovery finds nothing of this machine's own: the system proxy
// settings report none (the desktop's settings library is never read, which ThreadSanitizer cannot
// see into) and no browser profile folder is looked at, so a detection run sees only what the test
// sets up. Made before any detection thread runs, as the scopes it holds require. For test programs
// and benchmarks only.
#pragma once

#include "platform/proxyconfig/ProxySettings.h"
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"

namespace sockets::jinet::testing {

class JNoMachineProxies {
public:
    JNoMachineProxies() = default;
    JNoMachineProxies(const JNoMachineProxies&) = delete;
    JNoMachineProxies& operator=(const JNoMachineProxies&) = delete;

private:
    const platform::proxyconfig::ScopedProxySettingsReader settings_{
        [](platform::proxyconfig::ProxySettings& out) {
            out = {};
            return false;
        }};
    const ScopedFirefoxBaseFolders browserFolders_{{}};
};

}  // namespace sockets::jinet::testing
