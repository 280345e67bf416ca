// What a fail-over socket provider tells a binder before it starts: which of its addresses to try
// (with the index number of the first) and who hears how the run over them ended.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectAdvisoryListener.h"

namespace sockets::jinet {

class IFailOverTransactionBinder {
public:
    virtual ~IFailOverTransactionBinder() = default;
    // Held weakly: the provider may go while the run goes on. Empty: nobody is told.
    virtual void setAdvisoryListener(const std::weak_ptr<IConnectAdvisoryListener>& listener) = 0;
    // The addresses in the order to try; their index numbers are firstIndex + position.
    virtual void setAddresses(const JAddressList& addresses, uint32_t firstIndex) = 0;
};

}  // namespace sockets::jinet
