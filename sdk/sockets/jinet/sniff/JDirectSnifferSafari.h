// Reports the HTTP, HTTPS and SOCKS proxies of the machine's proxy settings (JSystemProxySettings)
// with the Safari source flag: level 100, 20 less for an entry that is off, a SOCKS proxy a further
// 5 less. A proxy variable of the environment whose user information was left out is named once in
// the log. Scheduler thread of the discovery run.
#pragma once

#include <cstdint>

#include "sockets/jinet/sniff/JDirectProxySniffer.h"
#include "sockets/jinet/sniff/JSystemProxySettings.h"

namespace sockets::jinet {

class JDirectSnifferSafari : public JDirectProxySniffer {
protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;

private:
    // Reports one entry read by getEntry, logging "JDirectSnifferSafari: PROXY(<protocol>): <proxy>".
    using EntryReader = bool (JSystemProxySettings::*)(QDString& host, uint16_t& port, bool& enabled) const;
    void reportEntry(const JSystemProxySettings& settings, EntryReader getEntry, const char* protocol,
                     uint32_t kind);
};

}  // namespace sockets::jinet
