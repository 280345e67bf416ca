// The manual phase of a detection run: turns the protocol's manual entries of the connection-spec
// store into candidates (rank level 300, source flag "U"), resolves the proxies of proxy entries in
// its director and hands the candidates that are usable, in entry order, to the phase's collector.
// Made only by create and held by shared pointer (its director holds it weakly). Not owned: the
// configuration, the store, the listener and the collector, which outlive the phase. Scheduler
// thread of the run only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/detect/IManualDetectListener.h"
#include "sockets/jinet/detect/ISpecCollector.h"
#include "sockets/jinet/interface/IPersistSpecProcessor.h"
#include "sockets/jscheduler/IParallelDirectorListener.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JConnectionSpecStore;
class JInetConfig;

class JManualDetector : public IPersistSpecProcessor, public jscheduler::IParallelDirectorListener {
    // Keeps construction to create.
    class CreateTag {
        friend class JManualDetector;
        explicit CreateTag() = default;
    };

public:
    // A new detector with its director: 2000, 2004 when it cannot be allocated, the director's
    // failure passed up.
    static QDResult create(std::shared_ptr<JManualDetector>& out);
    JManualDetector(CreateTag, jscheduler::JParallelDirectorPtr director);

    // The manual phase needs nothing of it; kept for the phase's uniform set-up.
    void setConfig(JInetConfig* config) { config_ = config; }
    void setSpecStore(JConnectionSpecStore* store) { store_ = store; }
    void setListener(IManualDetectListener* listener) { listener_ = listener; }
    void setProtocol(uint32_t protocolId) { protocolId_ = protocolId; }
    void setCollector(ISpecCollector* collector) { collector_ = collector; }

    // Reads the entries and resolves their proxies for at most timeoutMs; without a proxy to
    // resolve the listener hears inside this call.
    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Ends the look-ups still running, and the time limit, without telling the listener.
    void stop() { director_->stop(); }

    // One stored entry: Direct, Transparent and SSL entries become candidates as they are, Proxy and
    // SOCKS entries once their proxy resolves; other methods are ignored.
    void processSpec(const JPersistSpec& entry) override;

    void onParallelTasksFinished(bool decided) override;
    void onParallelTimeout() override;
    void onParallelCapacityAvailable() override;

private:
    const jscheduler::JParallelDirectorPtr director_;
    uint32_t protocolId_ = 0xFFFFFFFF;
    JInetConfig* config_ = nullptr;               // not owned
    JConnectionSpecStore* store_ = nullptr;       // not owned
    IManualDetectListener* listener_ = nullptr;   // not owned
    ISpecCollector* collector_ = nullptr;         // not owned
    std::vector<JConnectionSpecPtr> candidates_;  // in entry order
};

using JManualDetectorPtr = std::shared_ptr<JManualDetector>;

}  // namespace sockets::jinet
