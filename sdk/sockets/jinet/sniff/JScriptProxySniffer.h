// The base of the sniffers that report proxy-script addresses to the discovery run's script
// collector. The collector is set by the creator before the start and must outlive it; not owned.
#pragma once

#include "sockets/jinet/sniff/IScriptCollector.h"
#include "sockets/jinet/sniff/JProxySnifferBase.h"

namespace sockets::jinet {

class JScriptProxySniffer : public JProxySnifferBase {
public:
    void setScriptCollector(IScriptCollector* collector) { collector_ = collector; }

protected:
    IScriptCollector* getScriptCollector() const { return collector_; }

private:
    IScriptCollector* collector_ = nullptr;  // not owned; null until the creator sets it
};

}  // namespace sockets::jinet
