#include "comm/http/HttpUriParseManager.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JSchedulerInterface.h"

namespace comm::http {

namespace {

// Erases the first entry of list that holds parser; false when there is none.
bool eraseFirst(std::deque<HttpUriParserPtr>& list, const HttpUriParser* parser) {
    const auto found = std::find_if(
        list.begin(), list.end(), [parser](const HttpUriParserPtr& entry) { return entry.get() == parser; });
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

}  // namespace

// Runs the manager's pending parsers on the scheduler thread; it keeps the manager alive until then.
class HttpUriParseManager::KickoffParseTask : public sockets::jscheduler::ISchedulerTask {
public:
    explicit KickoffParseTask(HttpUriParseManagerPtr manager) : manager_(std::move(manager)) {}

    void executeTask(sockets::jscheduler::IScheduler* scheduler) override {
        manager_->runPendingParsers(scheduler);
    }

private:
    const HttpUriParseManagerPtr manager_;
};

HttpUriParseManager::HttpUriParseManager(int32_t schedulerId) : schedulerId_(schedulerId) {}

void HttpUriParseManager::addParser(const HttpUriParserPtr& parser) {
    QDMutexLock lock(mutex_);
    parser->setManager(weak_from_this());
    pending_.push_back(parser);
    qdReportResultIfError(QDLogLevel::eWarning,
                          sockets::jscheduler::JSchedulerInterface::postTask(
                              schedulerId_, std::make_shared<KickoffParseTask>(shared_from_this()), false),
                          QD_LOCATION);
}

void HttpUriParseManager::runPendingParsers(sockets::jscheduler::IScheduler* scheduler) {
    QDMutexLock lock(mutex_);
    while (!pending_.empty()) {
        const HttpUriParserPtr parser = pending_.front();
        pending_.pop_front();
        active_.push_back(parser);
        // Queueing goes on while the parse runs; the parser stays alive through the local pointer.
        static_cast<void>(lock.unlock());
        parser->parse(scheduler);
        static_cast<void>(lock.lock());
    }
}

void HttpUriParseManager::removeParser(const HttpUriParser* parser) {
    QDMutexLock lock(mutex_);
    if (!eraseFirst(pending_, parser)) {
        static_cast<void>(eraseFirst(active_, parser));
    }
}

}  // namespace comm::http
