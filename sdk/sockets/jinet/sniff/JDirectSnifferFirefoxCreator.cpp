#include "sockets/jinet/sniff/JDirectSnifferFirefoxCreator.h"

#include <new>

#include "sockets/jinet/sniff/JDirectSnifferFirefox.h"

namespace sockets::jinet {

const char* JDirectSnifferFirefoxCreator::getName() const {
    return "Firefox";
}

std::shared_ptr<JDirectProxySniffer> JDirectSnifferFirefoxCreator::makeSniffer() const {
    return std::shared_ptr<JDirectProxySniffer>(new (std::nothrow) JDirectSnifferFirefox());
}

}  // namespace sockets::jinet
