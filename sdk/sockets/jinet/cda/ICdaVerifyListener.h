// How the CDA verify run reports to the CDA provider that started it: once, with the address the run ended
// on, or the empty address (empty host name, IPv4 0, the IPv6 any-address) when it ended on none.
#pragma once

#include "sockets/jinet/address/JAddress.h"

namespace sockets::jinet {

class ICdaVerifyListener {
public:
    virtual ~ICdaVerifyListener() = default;
    virtual void verifyFinished(const JAddressPtr& address) = 0;
};

}  // namespace sockets::jinet
