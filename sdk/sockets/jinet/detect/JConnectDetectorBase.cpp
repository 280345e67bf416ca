/*
 * Implements the detector base's members that are not templates. The constructor stamps the shared
 * connection spec as found by detection. describe builds the log line from the target, the spec's
 * name and family switches, its flags and any proxy. The two report methods record the outcome
 * before telling the collector, which must be set first.
 */
#include "sockets/jinet/detect/JConnectDetectorBase.h"

#include <utility>

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecNames.h"
#include "sockets/jinet/detect/ICandidateCollector.h"

namespace sockets::jinet {

JConnectDetectorBase::JConnectDetectorBase(std::shared_ptr<jscheduler::JSocketConnectManager> manager,
                                           JConnectionSpecPtr spec, JSpecExtraPtr extra)
    : manager_(std::move(manager)), spec_(std::move(spec)), extra_(std::move(extra)) {
    // Written through the shared pointer, so whoever made the spec sees the mark too.
    spec_->source = eSourceCda;
}

uint16_t JConnectDetectorBase::getPort() const {
    return spec_->port;
}

void JConnectDetectorBase::setTarget(const JAddressPtr& address,
                                     const std::shared_ptr<QDMemBlock>& serverId) {
    address_ = address;
    serverId_ = serverId;
}

QDString JConnectDetectorBase::describe() const {
    const QDString target = address_ != nullptr ? address_->getDescription() : QDString();
    // For example, a name-resolved IPv4 direct spec to port 443 gives "host:443 <dns/4> [flags]".
    const char* const name = spec_->resolveByName ? "dns" : "ip";
    const char* const family = spec_->ipv6 ? "6" : "4";
    const QDString flags = spec_->detectionFlags.toString();
    QDString text;
    // A description cut short still names the candidate in the log.
    if (spec_->proxy.kind == eProxyNone) {
        static_cast<void>(text.format("%s:%u <%s/%s> [%s]", target.c_str(), static_cast<unsigned>(getPort()),
                                      name, family, flags.c_str()));
    } else {
        static_cast<void>(text.format("%s:%u (proxy: %s=%s<%s/%s>) [%s]", target.c_str(),
                                      static_cast<unsigned>(getPort()), getProxyKindName(spec_->proxy.kind),
                                      spec_->proxy.toString().c_str(), name, family, flags.c_str()));
    }
    return text;
}

void JConnectDetectorBase::reportSuccess() {
    // The state is set first, so a collector that reads getState during the call already sees the
    // outcome.
    state_ = eSucceeded;
    collector_->candidateSucceeded(this);
}

void JConnectDetectorBase::reportFailure() {
    state_ = eFailed;
    collector_->candidateFailed(this);
}

}  // namespace sockets::jinet
