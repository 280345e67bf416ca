// The statistics of connection discovery: which proxy sources produced proxies and how many SOCKS
// proxies were offered, reported as one compact line. One record serves the whole process
// (process()); the proxy sniffers update it from the detection threads while callers read the
// report on theirs. Each update is one atomic 32-bit OR or increment, so none is lost; a report
// may miss an update made at the same moment.
#pragma once

#include <atomic>
#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JCdaStats {
public:
    JCdaStats() = default;
    JCdaStats(const JCdaStats&) = delete;
    JCdaStats& operator=(const JCdaStats&) = delete;

    // The record of the process, made at first use and kept until exit.
    static JCdaStats& process();

    // After an HTTP or HTTPS proxy was offered: its source flags (detection flags' first word)
    // join the proxy sources.
    void addProxySource(uint32_t flags);
    // After a SOCKS proxy was offered: one more SOCKS proxy, and its source flags join the proxy
    // sources.
    void addSocksProxySource(uint32_t flags);
    // The line "m1W0.0.0.0T0_v0.0.0V0p0.0S<sources>A0.0.0.0M0L0e0", logged at statistics level as
    // "JCdaStats: <line>". The groups other than S keep their initial values in this library.
    QDString getReport() const;

private:
    std::atomic<uint32_t> proxySources_{0};  // OR of the source flags reported; 0: none
    std::atomic<uint32_t> socksProxies_{0};  // SOCKS proxies offered; not in the report
};

}  // namespace sockets::jinet
