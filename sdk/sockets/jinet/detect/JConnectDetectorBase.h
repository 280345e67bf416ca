// What every detector of a detection run is to the rest of the run: a parallel task holding one
// candidate connection spec with its extra record, the target it tries to reach, the collector it reports its
// one outcome to, and the one-line description by which the run's log names it. The concrete
// detector supplies start and cancel. Scheduler thread of the run only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JParallelTaskBase.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/jscheduler/JStageDirector.h"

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

    // Marks the connection spec as found by detection. All three are shared with whoever made them; none
    // empty.
    JConnectDetectorBase(std::shared_ptr<jscheduler::JSocketConnectManager> manager, JConnectionSpecPtr spec,
                         JSpecExtraPtr extra);
    JConnectDetectorBase(const JConnectDetectorBase&) = delete;
    JConnectDetectorBase& operator=(const JConnectDetectorBase&) = delete;

    // The detector factory: a new linear detector T built from a construction record of its own (a
    // new connect manager, stage director, empty connection spec and empty extra) and args, the arguments T
    // takes besides the record; the detector is its director's listener. 2000 with the detector in
    // out; otherwise out empty, nothing kept, and the manager's failure handed up or 2004 "Error
    // returned".
    template <class T, class... Args>
    static QDResult create(std::shared_ptr<T>& out, Args&&... args);

    // The port the description shows: the connection spec's.
    virtual uint16_t getPort() const;

    // Not owned; must outlive the run.
    void setConfig(JInetConfig* config) { config_ = config; }
    // The EJInetProtocol written into the connection spec when the run starts.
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

private:
    // A new T, null without memory. T takes the record first, or, as the JEDI detectors do, after
    // its first own argument.
    template <class T, class Record, class... Args>
    static T* allocate(const Record& record, Args&&... args) {
        if constexpr (std::is_constructible_v<T, const Record&, Args&&...>) {
            return new (std::nothrow) T(record, std::forward<Args>(args)...);
        } else {
            return allocateAfterFirst<T>(record, std::forward<Args>(args)...);
        }
    }
    template <class T, class Record, class First, class... Rest>
    static T* allocateAfterFirst(const Record& record, First&& first, Rest&&... rest) {
        return new (std::nothrow) T(std::forward<First>(first), record, std::forward<Rest>(rest)...);
    }
};

template <class T, class... Args>
QDResult JConnectDetectorBase::create(std::shared_ptr<T>& out, Args&&... args) {
    out.reset();
    std::shared_ptr<jscheduler::ISocketConnectManager> manager;
    QD_RETURN_IF_ERROR(jscheduler::JSocketConnectManager::create(manager));
    const typename T::Record record{
        std::static_pointer_cast<jscheduler::JSocketConnectManager>(manager),
        jscheduler::JStageDirectorPtr(new (std::nothrow) jscheduler::JStageDirector()),
        JConnectionSpecPtr(new (std::nothrow) JConnectionSpec()),
        JSpecExtraPtr(new (std::nothrow) JSpecExtra())};
    if (record.director == nullptr || record.spec == nullptr || record.extra == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<T> detector(allocate<T>(record, std::forward<Args>(args)...));
    if (detector == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    record.director->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(detector));
    out = std::move(detector);
    return QDError::eNoError;
}

using JConnectDetectorBasePtr = std::shared_ptr<JConnectDetectorBase>;

}  // namespace sockets::jinet
