#include "sockets/jinet/sniff/JDirectSnifferSafariCreator.h"

#include <new>

#include "sockets/jinet/sniff/JDirectSnifferSafari.h"

namespace sockets::jinet {

const char* JDirectSnifferSafariCreator::getName() const {
    return "Safari";
}

std::shared_ptr<JDirectProxySniffer> JDirectSnifferSafariCreator::makeSniffer() const {
    return std::shared_ptr<JDirectProxySniffer>(new (std::nothrow) JDirectSnifferSafari());
}

}  // namespace sockets::jinet
