// Queues the asynchronous address parses of one HTTP session and runs them on the session's
// scheduler thread, in arrival order, with its lock released so that queueing never waits for a
// parse. Held by shared pointer by its session and by every kickoff task posted to the scheduler;
// it knows itself weakly so that its parsers can find it. Destroying it drops the parsers not yet
// reported, which then never report.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "comm/http/HttpUriParser.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class HttpUriParseManager : public std::enable_shared_from_this<HttpUriParseManager> {
public:
    // The scheduler task that runs the pending parsers; defined in the source file.
    class KickoffParseTask;

    // Parses run on the scheduler registered under schedulerId. Make it with std::make_shared.
    explicit HttpUriParseManager(int32_t schedulerId);

    // Queues parser and posts a kickoff to the scheduler; any thread. A kickoff that cannot be
    // posted (logged) leaves the parser pending until a later kickoff runs it.
    void addParser(const HttpUriParserPtr& parser);
    // Moves each pending parser in turn to the active list and parses it; scheduler thread only.
    void runPendingParsers(sockets::jscheduler::IScheduler* scheduler);
    // Drops the first entry for parser, pending list first; nothing when neither list holds it.
    void removeParser(const HttpUriParser* parser);

private:
    friend class HttpUriParseManagerTestPeer;

    const int32_t schedulerId_;             // the session's scheduler in the registry
    QDThreadMutex mutex_;                   // guards both lists
    std::deque<HttpUriParserPtr> pending_;  // queued, not yet started; arrival order
    std::deque<HttpUriParserPtr> active_;   // started and not yet reported
};

using HttpUriParseManagerPtr = std::shared_ptr<HttpUriParseManager>;

}  // namespace comm::http
