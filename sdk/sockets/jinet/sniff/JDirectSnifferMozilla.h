// The base of the Mozilla-family direct sniffers: reads the manual proxies ("http", "ssl", "socks")
// of a browser's preferences and reports them, ranked by the preferences' proxy type, with the
// browser's source flag. Scheduler thread of the discovery run.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/sniff/JDirectProxySniffer.h"
#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

namespace sockets::jinet {

class JDirectSnifferMozilla : public JDirectProxySniffer {
protected:
    // The whole sniff of name (such as "JDirectSnifferFirefox"): logs "<name>: enter", loads the
    // settings (logging "<name>: <browser> settings are not available" when they cannot be read) and
    // sniffs them.
    void sniffBrowser(JSettingsMozillaBase& settings, const char* name, uint32_t sourceFlag);
    // Reports the HTTP and SSL proxies (level 100, 80 unless the type is manual) and the SOCKS proxy
    // (5 levels lower), each with (sourceFlag, 0), and records them in the CDA statistics.
    void sniffSettings(const JSettingsMozillaBase& settings, const char* name, uint32_t sourceFlag);
    // The proxy of "network.proxy.<protocol>" and "network.proxy.<protocol>_port": true when the
    // port key is present with a number that is not 0 (cut to 16 bits) and the host holds no "@"
    // (user information, never understood; logged once as skipped, without the host) and, once " \n\r\t[" are
    // removed from its start and " \n\r\t]" from its end, is not empty. Logs
    // "<name>: PROXY(<protocol>): <proxy>".
    bool readProxy(const JSettingsMozillaBase& settings, const char* name, const char* protocol,
                   uint32_t kind, JProxyHostPort& proxy) const;
};

}  // namespace sockets::jinet
