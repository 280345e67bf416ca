// The creator named "Safari": makes a JDirectSnifferSafari for each discovery run. Holds nothing; any thread.
#pragma once

#include "sockets/jinet/sniff/JDirectProxySnifferCreator.h"

namespace sockets::jinet {

class JDirectSnifferSafariCreator : public JDirectProxySnifferCreator {
public:
    const char* getName() const override;

protected:
    std::shared_ptr<JDirectProxySniffer> makeSniffer() const override;
};

}  // namespace sockets::jinet
