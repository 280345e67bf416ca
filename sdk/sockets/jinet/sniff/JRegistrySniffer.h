// Reports the proxies an earlier discovery run saved in the settings store ("Proxy", "ProxyNotes" and
// "SOCKS" of the ConnectionInfo entry, or of the old product's entry when the current root has no
// "ConnectionInfo"), at level 80 with the Registry source flag and the saved flags as the second word.
// The configuration is set by the creator and must outlive the sniffer; not owned. Scheduler thread of
// the discovery run.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/sniff/JDirectProxySniffer.h"

namespace sockets::jinet {

class JInetConfig;

class JRegistrySniffer : public JDirectProxySniffer {
public:
    void setConfig(const JInetConfig* config) { config_ = config; }

    // Reports the items of a saved list, "<host>:<port>[,<flags>]" joined by ";", as proxies of kind.
    // Host, port and flags are trimmed of " \n\r\t"; a host in "[" and "]" (an IPv6 literal) loses
    // them and ends at the "]". Port and flags read as decimal numbers, 0 when they do not. Items
    // without ":", with an "@" (user information, never understood; each such item is logged once,
    // without its text) or with a port outside 1-65535 are skipped.
    void parseProxyList(const QDString& text, uint32_t kind);

protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;

private:
    const JInetConfig* config_ = nullptr;  // not owned; set by the creator before the start
};

}  // namespace sockets::jinet
