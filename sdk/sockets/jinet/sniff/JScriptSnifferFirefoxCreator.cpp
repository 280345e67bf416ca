/*
 * Names the Firefox script creator and makes its sniffer. Because the allocation uses nothrow new,
 * a failure gives an empty pointer rather than an exception.
 */
#include "sockets/jinet/sniff/JScriptSnifferFirefoxCreator.h"

#include <new>

#include "sockets/jinet/sniff/JScriptSnifferFirefox.h"

namespace sockets::jinet {

const char* JScriptSnifferFirefoxCreator::getName() const {
    return "Firefox script";
}

std::shared_ptr<JScriptProxySniffer> JScriptSnifferFirefoxCreator::makeSniffer() const {
    return std::shared_ptr<JScriptProxySniffer>(new (std::nothrow) JScriptSnifferFirefox());
}

}  // namespace sockets::jinet
