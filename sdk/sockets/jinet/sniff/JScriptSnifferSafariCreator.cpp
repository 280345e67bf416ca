/*
 * Names the Safari script creator and makes its sniffer. Because the allocation uses nothrow new,
 * a failure gives an empty pointer rather than an exception.
 */
#include "sockets/jinet/sniff/JScriptSnifferSafariCreator.h"

#include <new>

#include "sockets/jinet/sniff/JScriptSnifferSafari.h"

namespace sockets::jinet {

const char* JScriptSnifferSafariCreator::getName() const {
    return "Safari script";
}

std::shared_ptr<JScriptProxySniffer> JScriptSnifferSafariCreator::makeSniffer() const {
    return std::shared_ptr<JScriptProxySniffer>(new (std::nothrow) JScriptSnifferSafari());
}

}  // namespace sockets::jinet
