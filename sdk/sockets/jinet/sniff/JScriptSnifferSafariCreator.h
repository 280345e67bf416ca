// The creator named "Safari script": makes a JScriptSnifferSafari for each discovery run. Holds nothing; any
// thread.
#pragma once

#include "sockets/jinet/sniff/JScriptProxySnifferCreator.h"

namespace sockets::jinet {

class JScriptSnifferSafariCreator : public JScriptProxySnifferCreator {
public:
    const char* getName() const override;

protected:
    std::shared_ptr<JScriptProxySniffer> makeSniffer() const override;
};

}  // namespace sockets::jinet
