/*
 * Maps each server address set to a shared agent, its user count and an expiry. getServerAgent
 * reuses a mapped agent or has the factory make one and starts it. releaseServerAgent counts users
 * down and stamps the expiry when the last one leaves. purge shuts down agents that have no users
 * and have expired, and has every other agent check its queues. shutdownAll empties the map before
 * it shuts the agents down.
 */
#include "comm/http/HttpServerAgentManager.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

namespace {

// Widened before multiplying, so that a large value such as 4294967295 seconds cannot overflow 32
// bits.
uint64_t toMilliseconds(uint32_t seconds) {
    return static_cast<uint64_t>(seconds) * 1000;
}

}  // namespace

HttpServerAgentManager::HttpServerAgentManager(uint32_t idleTimeoutSeconds)
    : idleTimeoutMs_(toMilliseconds(idleTimeoutSeconds)) {}

QDResult HttpServerAgentManager::getServerAgent(const io::ffo::CFFOAddressSet& servers,
                                                const IHttpServerAgentFactoryPtr& factory,
                                                uint32_t networkInstance, int32_t schedulerId,
                                                const IHttpBandwidthStreamFactoryPtr& bandwidth,
                                                IHttpServerAgentPtr& agent) {
    // A known set is returned without using the factory. A found entry whose useCount was 0 is
    // revived, and from then on its stale expiresAt is not read.
    const auto found = agents_.find(servers);
    if (found != agents_.end()) {
        ++found->second.useCount;
        agent = found->second.agent;
        return QDError::eNoError;
    }
    QD_CHECK_PARAMETER(factory != nullptr);
    IHttpServerAgentPtr made;
    QD_RETURN_IF_ERROR(factory->createServerAgent(servers, networkInstance, schedulerId, bandwidth, made));
    if (made == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    QD_RETURN_IF_ERROR(made->start());
    // The entry is made only after both creation and start succeed, so either failure returns with
    // the map unchanged.
    Entry& entry = agents_[servers];
    entry.agent = made;
    entry.useCount = 1;
    agent = std::move(made);
    return QDError::eNoError;
}

void HttpServerAgentManager::releaseServerAgent(const io::ffo::CFFOAddressSet& servers, uint64_t nowMs) {
    const auto found = agents_.find(servers);
    // A release without a matching get must not wrap the count around.
    if (found == agents_.end() || found->second.useCount == 0) {
        return;
    }
    // With a 300 s timeout, a last release at 5000 ms sets the expiry to 305000: a purge at 304999
    // keeps the agent, and a purge at 305000 shuts it down.
    if (--found->second.useCount == 0) {
        found->second.expiresAt = nowMs + idleTimeoutMs_;
    }
}

void HttpServerAgentManager::setIdleTimeout(uint32_t seconds) {
    idleTimeoutMs_ = toMilliseconds(seconds);
}

void HttpServerAgentManager::purge(uint64_t nowMs, sockets::jscheduler::IScheduler* scheduler) {
    for (auto entry = agents_.begin(); entry != agents_.end();) {
        if (entry->second.useCount != 0 || entry->second.expiresAt > nowMs) {
            // Held here: the check may end in a release of this or another agent's user.
            const IHttpServerAgentPtr agent = entry->second.agent;
            ++entry;
            agent->checkQueues(scheduler);
            continue;
        }
        // Forgotten before it shuts down, so that the registry is whole for whatever that calls.
        const IHttpServerAgentPtr expired = std::move(entry->second.agent);
        entry = agents_.erase(entry);
        expired->shutdown(scheduler);
    }
}

void HttpServerAgentManager::closeQueues() {
    for (const auto& entry : agents_) {
        entry.second.agent->closeQueues();
    }
}

void HttpServerAgentManager::shutdownAll(sockets::jscheduler::IScheduler* scheduler) {
    // After a move a std::map is valid but its contents are unspecified; clear makes the member
    // certainly empty before any shutdown runs.
    const std::map<io::ffo::CFFOAddressSet, Entry> taken = std::move(agents_);
    agents_.clear();
    for (const auto& entry : taken) {
        entry.second.agent->shutdown(scheduler);
    }
}

}  // namespace comm::http
