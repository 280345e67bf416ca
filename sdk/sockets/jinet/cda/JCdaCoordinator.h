// Runs one full CDA for a CDA spec provider: walks the provider's target addresses from the
// registry's cursor, one at a time, each through the single-address coordinator's phases, until an
// address leaves a verified spec in the collector. After every address has failed once it pauses
// 30000 ms and starts the next pass, until success, the end of the allotment, or no address left.
// The pause holds only the addresses that failed: one that has not failed since the last pause
// ended (it joined the registry meanwhile) is tried during the pause, at once.
// The listener hears once per run with the address it ended on (success or not: the collector tells),
// or the empty address; never after stop.
//
// Made by create, one per run; always held by a shared pointer (its time-outs hold it weakly). Owns
// the single-address coordinator. Not owned: the listener, registry, configuration, spec store,
// collector and protocol, which outlive it. Every wait runs on the scheduler's clock. Scheduler
// thread of the run only; the registry may change from other threads between two steps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/cda/ICdaListener.h"
#include "sockets/jinet/cda/JSingleAddressCdaCoordinator.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class IJInetProtocol;
class JAddressRegistry;
class JAuthProvider;
class JConnectionSpecStore;
class JInetConfig;
class JSpecCollector;

class JCdaCoordinator : public jscheduler::JTimeoutHelperT<JCdaCoordinator>,
                        public jscheduler::JMinTimeoutHelperT<JCdaCoordinator>,
                        private ICdaListener,
                        public std::enable_shared_from_this<JCdaCoordinator> {
    // Keeps construction to create.
    class CreateTag {
        friend class JCdaCoordinator;
        explicit CreateTag() = default;
    };

public:
    // The pause after every address of a pass has failed.
    static constexpr uint32_t kPauseMs = 30000;

    // 2000 with a new coordinator and its single-address coordinator; the latter's failure passed
    // up, 2004 when the coordinator cannot be allocated.
    static QDResult create(std::shared_ptr<JCdaCoordinator>& out);
    JCdaCoordinator(CreateTag, JSingleAddressCdaCoordinatorPtr addressCoordinator);

    // The provider; told once per run.
    void setListener(ICdaListener* listener) { listener_ = listener; }
    // The provider's target addresses; the run starts at its cursor and moves it.
    void setAddressRegistry(JAddressRegistry* registry) { registry_ = registry; }
    void setConfig(JInetConfig* config);
    void setSpecStore(JConnectionSpecStore* store);
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider);
    void setPorts(const PortList& ports);
    // The provider's collector: verified specs go there, and an entry in it ends the run.
    void setCollector(JSpecCollector* collector);
    void setProtocol(IJInetProtocol* protocol);

    // Runs for at most ms. Without a target address the listener hears at once, with the empty
    // address, and nothing is logged or armed. Everything above must be set.
    void start(jscheduler::IScheduler* scheduler, uint32_t ms);
    // Ends the run without telling the listener: the pause, the time-out and the current address run.
    void stop();
    // A spec was asked for again, perhaps for an address that has just joined the registry: during
    // the pause, the first address that has not failed since the last pause ended is tried now,
    // unless one such already runs. Nothing otherwise.
    void tryNewAddresses();

private:
    void _onTimeout() override { handleTimeout(); }
    void _onMinTimeout() override { handlePauseFinished(); }
    void handleTimeout();
    void handlePauseFinished();
    // From the single-address coordinator: one address is done.
    void cdaFinished(const JAddressPtr& address) override;

    // The address under the cursor through the single-address coordinator.
    void runNextAddress();
    // During the pause: the first address that has not failed since the last pause ended, if any.
    void runNewAddress();
    void runAddress(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& groupData);
    // The address the single-address coordinator last ran, or the empty address when it ran none:
    // the registry may have emptied before the first address was taken.
    JAddressPtr lastTarget() const;
    // Both time-outs cancelled, then the listener told (last: it may drop this coordinator).
    void finish(const JAddressPtr& address);

    const JSingleAddressCdaCoordinatorPtr addressCoordinator_;
    ICdaListener* listener_ = nullptr;      // not owned
    JAddressRegistry* registry_ = nullptr;  // not owned
    JInetConfig* config_ = nullptr;         // not owned
    JSpecCollector* collector_ = nullptr;   // not owned
    uint32_t failuresInPass_ = 0;           // addresses failed since the last pause
    // The keys of the addresses that failed since the last pause ended: they wait for the pause.
    std::vector<QDString> failedKeys_;
    // The address run was started during the pause; when the pause ends first, its end starts the
    // next pass.
    bool runDuringPause_ = false;
    uint32_t startMs_ = 0;  // the scheduler clock's ms at start
};

using JCdaCoordinatorPtr = std::shared_ptr<JCdaCoordinator>;

}  // namespace sockets::jinet
