// The creator named "Firefox script": makes a JScriptSnifferFirefox for each discovery run. Holds nothing;
// any thread.
#pragma once

#include "sockets/jinet/sniff/JScriptProxySnifferCreator.h"

namespace sockets::jinet {

class JScriptSnifferFirefoxCreator : public JScriptProxySnifferCreator {
public:
    const char* getName() const override;

protected:
    std::shared_ptr<JScriptProxySniffer> makeSniffer() const override;
};

}  // namespace sockets::jinet
