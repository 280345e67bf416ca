/*
 * Builds the manual phase's candidates from stored entries and hands the usable ones to the
 * collector. start lets the store call processSpec once for each manual entry of the protocol.
 * Each accepted entry becomes a shared candidate, and each proxied one also gets a look-up task in
 * the director. The director is started only after all of this. When its tasks end or its time
 * limit passes, the candidates are filtered in entry order, passed on, and the listener is told
 * once.
 */
#include "sockets/jinet/detect/JManualDetector.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/detect/JManualDetectTask.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"

namespace sockets::jinet {

namespace {

// Every candidate of this phase gets this level, printed as "300/1" in the tests.
constexpr uint32_t kManualLevel = 300;

}  // namespace

QDResult JManualDetector::create(std::shared_ptr<JManualDetector>& out) {
    jscheduler::JParallelDirectorPtr director;
    QD_RETURN_IF_ERROR(jscheduler::JParallelDirector::create(director));
    // The nothrow new gives null rather than throwing, which is the eNoMemory case; CreateTag
    // keeps every other caller from constructing one.
    std::shared_ptr<JManualDetector> detector(new (std::nothrow) JManualDetector(CreateTag(), director));
    if (detector == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // This can only be done once the detector is held by a shared pointer. The detector owns the
    // director, so the director holds it only weakly to avoid a cycle.
    director->setListener(std::weak_ptr<jscheduler::IParallelDirectorListener>(detector));
    out = std::move(detector);
    return QDError::eNoError;
}

JManualDetector::JManualDetector(CreateTag /*unused*/, jscheduler::JParallelDirectorPtr director)
    : director_(std::move(director)) {}

void JManualDetector::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    // Without a store no entries are read and the director starts with no tasks. The enumeration's
    // result is dropped, so a failed read looks like an empty one.
    if (store_ != nullptr) {
        (void)store_->enumManualSpecs(protocolId_, *this);
    }
    // Every task is added before this. With none added, the tests show the listener hearing inside
    // this call.
    director_->start(scheduler, timeoutMs);
}

void JManualDetector::processSpec(const JPersistSpec& entry) {
    // Only these two types need a look-up; a transparent proxy entry is taken as it is.
    const bool proxied = entry.type == eConnectionHttpProxy || entry.type == eConnectionSocksProxy;
    if (!proxied && entry.type != eConnectionDirect && entry.type != eConnectionTransparentProxy &&
        entry.type != eConnectionSsl) {
        return;
    }
    const auto spec = std::make_shared<JConnectionSpec>();
    spec->type = entry.type;
    spec->protocol = protocolId_;
    spec->port = entry.port;
    // The two address flags are separate bits, so an entry may set both, one or neither.
    spec->resolveByName = (entry.addressFlags & eAddressByName) != 0;
    spec->ipv6 = (entry.addressFlags & eAddressIpv6) != 0;
    spec->rank = JSpecRank(kManualLevel);
    spec->detectionFlags = JDetectionFlags(JDetectionFlags::eSourceUser, 0);
    spec->source = eSourceManual;
    // The candidate is listed before its look-up ends, so entry order is kept. Its task fills in
    // this same object.
    candidates_.push_back(spec);
    if (proxied) {
        // The kind is set now and the address later. A failed look-up leaves a kind with no
        // address, which the finish step drops.
        spec->proxy.kind = entry.proxy.kind;
        director_->addTask(std::make_shared<JManualDetectTask>(spec, entry.proxy));
    }
}

void JManualDetector::onParallelTasksFinished(bool /*decided*/) {
    for (const JConnectionSpecPtr& candidate : candidates_) {
        // A candidate with a proxy kind but neither an IPv4 nor an IPv6 address is skipped. For
        // example, a name that failed to resolve is dropped while a direct entry after it still
        // passes.
        if (candidate->proxy.kind != eProxyNone && candidate->proxy.ipv4 == 0 &&
            !candidate->proxy.hasIpv6()) {
            continue;
        }
        if (collector_ != nullptr) {
            // Each candidate goes on with a fresh extra, which the tests see as not yet verified.
            collector_->addSpec(candidate, std::make_shared<JSpecExtra>());
        }
    }
    if (listener_ != nullptr) {
        listener_->manualDetectCompleted();
    }
}

// A time-out ends the phase in the same way. Any proxy whose look-up has not filled in an address
// is dropped by the same filter.
void JManualDetector::onParallelTimeout() {
    onParallelTasksFinished(false);
}

void JManualDetector::onParallelCapacityAvailable() {}

}  // namespace sockets::jinet
