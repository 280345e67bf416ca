/*
 * Holds the shared provider state; only the port setter needs out-of-line code.
 */
#include "sockets/jinet/cda/JConnSpecProviderBase.h"

#include <utility>

namespace sockets::jinet {

JConnSpecProviderBase::JConnSpecProviderBase(std::shared_ptr<IJInetProtocol> protocol)
    : protocol_(std::move(protocol)) {}

void JConnSpecProviderBase::setPorts(const std::vector<uint32_t>& ports) {
    // Passing getPorts() itself leaves the list as it is.
    if (&ports != &ports_) {
        ports_ = ports;
    }
}

}  // namespace sockets::jinet
