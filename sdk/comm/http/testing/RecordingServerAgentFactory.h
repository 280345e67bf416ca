// Test helpers: a server agent that only counts what its session asks of it, and a factory of such
// agents that keeps every agent it made and can be told to fail. Safe to use from any thread. For
// test programs only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/http/IHttpServerAgent.h"
#include "comm/http/IHttpServerAgentFactory.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {

class RecordingServerAgent : public IHttpServerAgent {
public:
    explicit RecordingServerAgent(QDResult startResult) : startResult_(startResult) {}

    QDResult start() override {
        ++starts;
        return startResult_;
    }
    QDResult enqueueExchange(const IHttpRequestPtr& /*request*/) override { return QDError::eNoError; }
    QDResult enqueueDownload(const IHttpRequestPtr& /*request*/) override { return QDError::eNoError; }
    void closeQueues() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++queueCloses;
        queuesClosed_.notify_all();
    }
    void shutdown(sockets::jscheduler::IScheduler* /*scheduler*/) override { ++shutdowns; }
    void checkQueues(sockets::jscheduler::IScheduler* /*scheduler*/) override { ++queueChecks; }

    // Waits until closeQueues was called: true, or false after a bound only a broken run comes near.
    bool waitQueuesClosed() {
        std::unique_lock<std::mutex> lock(mutex_);
        return queuesClosed_.wait_for(lock, std::chrono::seconds(10), [this] { return queueCloses > 0; });
    }

    std::atomic<int> starts{0};
    std::atomic<int> queueCloses{0};
    std::atomic<int> shutdowns{0};
    std::atomic<int> queueChecks{0};

private:
    const QDResult startResult_;
    std::mutex mutex_;
    std::condition_variable queuesClosed_;  // notified under mutex_ by closeQueues
};

class RecordingServerAgentFactory : public IHttpServerAgentFactory {
public:
    QDResult createServerAgent(const io::ffo::CFFOAddressSet& servers, uint32_t networkInstance,
                               int32_t schedulerId, const IHttpBandwidthStreamFactoryPtr& bandwidth,
                               IHttpServerAgentPtr& agent) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (createResult._isQDResultError()) {
            return createResult;
        }
        auto made = std::make_shared<RecordingServerAgent>(startResult);
        made_.push_back(Made{servers, networkInstance, schedulerId, bandwidth, made});
        agent = made;
        return QDError::eNoError;
    }

    struct Made {
        io::ffo::CFFOAddressSet servers;
        uint32_t networkInstance;
        int32_t schedulerId;
        IHttpBandwidthStreamFactoryPtr bandwidth;
        std::shared_ptr<RecordingServerAgent> agent;
    };

    // Every agent made, in order.
    std::vector<Made> made() {
        std::lock_guard<std::mutex> lock(mutex_);
        return made_;
    }

    // Set before use: what creation and the agents' start answer.
    QDResult createResult{QDError::eNoError};
    QDResult startResult{QDError::eNoError};

private:
    std::mutex mutex_;
    std::vector<Made> made_;  // guarded by mutex_
};

}  // namespace comm::http
