// The server agents of one session, one for each server address set, with the number of users of
// each. An agent that has had no user for the idle timeout is shut down by the next purge. Sets are
// told apart by their full ordering (ISP labels, names, addresses, ports): two servers given as
// address literals on one port have empty names, and must still get agents of their own, so that
// no request, cookie or token of one goes to the other.
//
// Held by value by its session, which serialises every call under its mutex: getServerAgent,
// releaseServerAgent and setIdleTimeout come from any thread, purge and shutdownAll from the
// session's tasks on its scheduler thread, closeQueues from the session's shutdown on its caller's.
// Owns the entries; the agents are shared with their users.
#pragma once

#include <cstdint>
#include <map>

#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "comm/http/IHttpServerAgent.h"
#include "comm/http/IHttpServerAgentFactory.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class HttpServerAgentManager {
public:
    explicit HttpServerAgentManager(uint32_t idleTimeoutSeconds);

    // The agent of servers with one more user. The first request for a set has factory make the
    // agent (given the other arguments) and starts it; a failure of either passes up and nothing is
    // kept.
    QDResult getServerAgent(const io::ffo::CFFOAddressSet& servers, const IHttpServerAgentFactoryPtr& factory,
                            uint32_t networkInstance, int32_t schedulerId,
                            const IHttpBandwidthStreamFactoryPtr& bandwidth, IHttpServerAgentPtr& agent);
    // One user of the agent of servers is gone; the last one lets the agent expire at nowMs plus
    // the idle timeout. An unknown set is ignored.
    void releaseServerAgent(const io::ffo::CFFOAddressSet& servers, uint64_t nowMs);
    // Agents released from now on expire after this many seconds; waiting ones keep their expiry.
    void setIdleTimeout(uint32_t seconds);
    // Shuts down and forgets every agent without users whose expiry is not later than nowMs; the
    // others check their queued requests on scheduler.
    void purge(uint64_t nowMs, sockets::jscheduler::IScheduler* scheduler);
    // Closes the queues of every agent (see IHttpServerAgent::closeQueues); any thread.
    void closeQueues();
    // Shuts down every agent on scheduler, in key order, and forgets them all.
    void shutdownAll(sockets::jscheduler::IScheduler* scheduler);

private:
    friend class HttpSessionTestPeer;

    struct Entry {
        uint32_t useCount = 0;      // users that hold the agent
        IHttpServerAgentPtr agent;  // shared with its users
        uint64_t expiresAt = 0;     // ms on the session's clock; read only while useCount is 0
    };

    uint64_t idleTimeoutMs_;                           // applied at the release of the last user
    std::map<io::ffo::CFFOAddressSet, Entry> agents_;  // by the set's full ordering
};

}  // namespace comm::http
