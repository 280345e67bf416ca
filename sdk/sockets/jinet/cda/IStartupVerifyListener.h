// How a CDA Startup verify task tells its coordinator that the persisted spec reached its address.
#pragma once

#include "sockets/jinet/address/JAddress.h"

namespace sockets::jinet {

class IStartupVerifyListener {
public:
    virtual ~IStartupVerifyListener() = default;
    virtual void startupSpecVerified(const JAddressPtr& address) = 0;
};

}  // namespace sockets::jinet
