// Test access to JDnsUtil: replaces the system resolver's getaddrinfo and freeaddrinfo for look-ups
// of names, so that tests script the answers. For test programs only; replace it while no look-up
// runs, and restore it afterwards.
#pragma once

#include <netdb.h>

#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jscheduler {

class JDnsUtilTestPeer {
public:
    using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    using FreeAddrInfo = void (*)(addrinfo*);

    // Look-ups call these from now on.
    static void setResolver(GetAddrInfo getAddrInfo, FreeAddrInfo freeAddrInfo) {
        static JDnsUtil::Resolver replacement;
        replacement = JDnsUtil::Resolver{getAddrInfo, freeAddrInfo};
        JDnsUtil::resolver_.store(&replacement);
    }
    // Look-ups ask the system again.
    static void restoreSystemResolver() { JDnsUtil::resolver_.store(&JDnsUtil::kSystemResolver); }
};

}  // namespace sockets::jscheduler
