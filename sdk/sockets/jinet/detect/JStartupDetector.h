// Tries the one persisted connection spec of a startup source: when it serves one of the provider's ports, it
// becomes a candidate (rank 300, the source's letter) for the collector, with its proxy host looked
// up first. Whatever happens (no connection spec, other port, no proxy host, failed or late look-up) the
// listener hears exactly once per run; none of it is an error. Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/detect/IStartupDetectListener.h"
#include "sockets/jinet/detect/IStartupDetectSource.h"
#include "sockets/jscheduler/JDnsResolveRefHelper.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class ISpecCollector;
class JInetConfig;

class JStartupDetector : public jscheduler::JTimeoutHelperT<JStartupDetector>,
                         public jscheduler::JDnsResolveRefHelper<JStartupDetector>,
                         public std::enable_shared_from_this<JStartupDetector> {
public:
    // 2004 when the detector or its candidate cannot be made.
    static QDResult create(std::shared_ptr<JStartupDetector>& out);

    // Not owned; the detection needs nothing from it.
    void setConfig(JInetConfig* config) { config_ = config; }
    // Not owned.
    void setListener(IStartupDetectListener* listener) { listener_ = listener; }
    // Not owned.
    void setCollector(ISpecCollector* collector) { collector_ = collector; }
    void setAllowedPorts(const std::vector<uint32_t>& ports) { allowedPorts_ = ports; }
    void setSource(const std::shared_ptr<IStartupDetectSource>& source) { source_ = source; }

    // One run under timeoutMs.
    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Ends a started run silently.
    void cancel();

    void onDnsQueryResolved(const jscheduler::TIpv4List& ipv4, const jscheduler::TIpv6List& ipv6) override;
    void onDnsQueryFailed(const QDResult& failure) override;

protected:
    void _onTimeout() override;

private:
    explicit JStartupDetector(JConnectionSpecPtr spec);

    // Stops the time-out, hands the candidate to the collector and tells the listener.
    void handOver();
    // Stops the time-out and tells the listener.
    void complete();

    const JConnectionSpecPtr spec_;               // the candidate
    JInetConfig* config_ = nullptr;               // not owned
    IStartupDetectListener* listener_ = nullptr;  // not owned
    ISpecCollector* collector_ = nullptr;         // not owned
    std::shared_ptr<IStartupDetectSource> source_;
    std::vector<uint32_t> allowedPorts_;
    bool started_ = false;
};

}  // namespace sockets::jinet
