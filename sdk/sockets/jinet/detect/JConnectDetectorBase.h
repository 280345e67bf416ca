// What every detector of a detection run is to the rest of the run: a parallel task holding one
// candidate spec with its extra record, the target it tries to reach, the collector it reports its
// one outcome to, and the one-line description by which the run's log names it. The concrete
// detector supplies start and cancel. Scheduler thread of the run only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jscheduler/JParallelTaskBase.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet {

class ICandidateCollector;
class JInetConfig;

class JConnectDetectorBase : public jscheduler::JParallelTaskBase {
public:
    enum EState : uint32_t {
        eIdle = 0,
        eRunning = 1,
        eSucceeded = 2,
        eFailed = 3,
    };

    // Marks the spec as found by detection. All three are shared with whoever made them; none empty.
    JConnectDetectorBase(std::shared_ptr<jscheduler::JSocketConnectManager> manager, JConnectionSpecPtr spec,
                         JSpecExtraPtr extra);
    JConnectDetectorBase(const JConnectDetectorBase&) = delete;
    JConnectDetectorBase& operator=(const JConnectDetectorBase&) = delete;

    // The port the description shows: the spec's.
    virtual uint16_t getPort() const;

    // Not owned; must outlive the run.
    void setConfig(JInetConfig* config) { config_ = config; }
    // The EJInetProtocol written into the spec when the run starts.
    void setProtocol(uint32_t protocol) { protocol_ = protocol; }
    void setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& serverId);
    // Not owned; must outlive the run.
    void setCollector(ICandidateCollector* collector) { collector_ = collector; }

    const JConnectionSpecPtr& getSpec() const { return spec_; }
    const JSpecExtraPtr& getExtra() const { return extra_; }
    uint32_t getState() const { return state_; }
    bool hasExtraWait() const { return extraWait_; }
    // Handed to the parallel director: running.
    void markRunning() { state_ = eRunning; }

    // "host:port <dns/4> [flags]" for a direct candidate; with a proxy "host:port (proxy:
    // HTTP=proxy:port<dns/4>) [flags]".
    QDString describe() const;

protected:
    // Succeeded (failed), then the collector is told.
    void reportSuccess();
    void reportFailure();

    const std::shared_ptr<jscheduler::JSocketConnectManager> manager_;
    const JConnectionSpecPtr spec_;
    const JSpecExtraPtr extra_;
    JInetConfig* config_ = nullptr;             // not owned; null until set
    uint32_t protocol_ = 0xFFFFFFFF;            // EJInetProtocol; all ones until set
    JAddressPtr address_;                       // empty until set
    std::shared_ptr<QDMemBlock> serverId_;      // may be empty
    uint32_t state_ = eIdle;                    // EState
    bool extraWait_ = false;                    // asks the processor to wait longer for a better candidate
    ICandidateCollector* collector_ = nullptr;  // not owned; null until set
};

using JConnectDetectorBasePtr = std::shared_ptr<JConnectDetectorBase>;

}  // namespace sockets::jinet
