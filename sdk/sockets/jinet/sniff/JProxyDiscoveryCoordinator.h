// Runs proxy discovery for the automatic detection phase: the configuration's sniffers side by side
// in a director, the proxy scripts they name through the script collector, and every proxy found
// through the resolver to the proxy collector. The listener hears once when the run has ended, its
// tasks done or its time-out passed. May be started again; the resolver and script collector keep
// what they learnt. Made only by create and held by shared pointer (its director holds it weakly).
// Not owned: the listener, the creator lists and the proxy collector, which outlive its runs.
// Scheduler thread of the run only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/sniff/IProxyCollector.h"
#include "sockets/jinet/sniff/IProxyDiscoveryListener.h"
#include "sockets/jinet/sniff/IProxySnifferCreator.h"
#include "sockets/jinet/sniff/IScriptProcessorCreator.h"
#include "sockets/jinet/sniff/JProxyResolver.h"
#include "sockets/jinet/sniff/JScriptCollector.h"
#include "sockets/jscheduler/IParallelDirectorListener.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JProxyDiscoveryCoordinator : public jscheduler::IParallelDirectorListener {
    // Keeps construction to create.
    class CreateTag {
        friend class JProxyDiscoveryCoordinator;
        explicit CreateTag() = default;
    };

public:
    // A new coordinator with its director: 2000, 2004 when it cannot be allocated, the director's
    // failure passed up.
    static QDResult create(std::shared_ptr<JProxyDiscoveryCoordinator>& out);
    JProxyDiscoveryCoordinator(CreateTag, jscheduler::JParallelDirectorPtr director);

    void setListener(IProxyDiscoveryListener* listener) { listener_ = listener; }
    void setProxyCollector(IProxyCollector* collector) { resolver_.setCollector(collector); }
    // Both set before the first start.
    void setSnifferCreators(const TProxySnifferCreatorList* creators) { snifferCreators_ = creators; }
    void setScriptProcessorCreators(const TScriptProcessorCreatorList* creators) {
        scriptCollector_.setCreators(creators);
    }
    void setTargetUrl(const QDString& url) { scriptCollector_.setTargetUrl(url); }

    // Drops what an earlier run left pending or unfinished (queued tasks, cut-short look-ups), queues a new
    // sniffer of each creator in list order and runs them for at most timeoutMs. With nothing to wait for the
    // listener hears inside this call.
    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Cancels the running tasks and the time-out; the listener is not told.
    void stop();

    // The creators' names joined by ";", or "(none)".
    QDString getDescription() const;

    void onParallelTasksFinished(bool decided) override;
    void onParallelTimeout() override;
    void onParallelCapacityAvailable() override;

private:
    const jscheduler::JParallelDirectorPtr director_;
    IProxyDiscoveryListener* listener_ = nullptr;                // not owned
    const TProxySnifferCreatorList* snifferCreators_ = nullptr;  // not owned; null: no sniffer
    JProxyResolver resolver_;
    JScriptCollector scriptCollector_;
};

using JProxyDiscoveryCoordinatorPtr = std::shared_ptr<JProxyDiscoveryCoordinator>;

}  // namespace sockets::jinet
