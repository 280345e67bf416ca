#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "comm/http/HttpsServerAgent.h"
#include "comm/http/testing/FakeHttpRequest.h"
#include "comm/http/testing/FakeHttpsManagedHostFactory.h"
#include "comm/http/testing/RegisteredTestScheduler.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

using sockets::jscheduler::IScheduler;

constexpr int kProducers = 4;
constexpr int kRequestsEach = 60;
// Every third request is cancelled by its producer, two requests later, so that the cancel meets
// requests still queued, running and finished.
constexpr int kCancelEvery = 3;
constexpr int kCancelLag = 2;
// Far more passes than the requests need; a bound, so that a lost request fails instead of hanging.
constexpr int kMaxPasses = 100000;

// Counts the test's passes, so that producers go at the pace of the connections and their cancels
// meet requests in every state.
class PassCounter {
public:
    void advance() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++passes_;
        }
        advanced_.notify_all();
    }
    // Blocks until a pass after seen has ended; answers the count then.
    int waitBeyond(int seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        advanced_.wait(lock, [&] { return passes_ > seen; });
        return passes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable advanced_;
    int passes_ = 0;  // guarded by mutex_
};

struct Queued {
    FakeHttpRequestPtr request;
    bool cancelled = false;
};

// An agent on a scheduler thread, fed and cancelled from other threads while its connections
// open and finish requests.
class HttpsServerAgentConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(scheduler.created().getCode(), QDError::eNoError);
        ASSERT_EQ(agent->start().getCode(), QDError::eNoError);
    }
    void TearDown() override {
        ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
    }

    // One pass on the scheduler, as the request hosts would report: connecting hosts connect, busy
    // ones finish their request.
    void pass() {
        ASSERT_TRUE(scheduler.run([this](IScheduler*) {
            for (const FakeHttpsManagedHostPtr& host : factory->hosts()) {
                if (connected_.insert(host.get()).second) {
                    host->reportConnected();
                } else if (const IHttpRequestPtr request = host->getRequest()) {
                    ++ran_[request.get()];
                    host->reportRequestDone();
                }
            }
        }));
    }

    RegisteredTestScheduler scheduler{"agentconc"};
    const FakeHttpsManagedHostFactoryPtr factory = std::make_shared<FakeHttpsManagedHostFactory>();
    const HttpsServerAgentPtr agent =
        std::make_shared<HttpsServerAgent>(nullptr, nullptr, scheduler.id(), factory);
    // Scheduler thread only, read by the test once a pass has returned.
    std::set<const FakeHttpsManagedHost*> connected_;
    std::map<const IHttpRequest*, int> ran_;
};

TEST_F(HttpsServerAgentConcurrency, RequestsQueuedAndCancelledFromFourThreadsRunOnceUnlessCancelled) {
    // A connection is open before the producers start, so that their requests run at once.
    const auto first = std::make_shared<FakeHttpRequest>();
    ASSERT_EQ(agent->enqueueExchange(first).getCode(), QDError::eNoError);
    pass();
    pass();
    ASSERT_EQ(ran_[first.get()], 1);

    std::vector<std::vector<Queued>> queued(kProducers);
    std::atomic<int> producing{kProducers};
    PassCounter counter;
    std::vector<std::thread> producers;
    for (int index = 0; index < kProducers; ++index) {
        producers.emplace_back([&, index] {
            int seen = 0;
            for (int number = 0; number < kRequestsEach; ++number) {
                seen = counter.waitBeyond(seen);
                Queued entry{std::make_shared<FakeHttpRequest>(),
                             number % kCancelEvery == 0 && number + kCancelLag < kRequestsEach};
                const QDResult queuedResult = number % 2 == 0 ? agent->enqueueExchange(entry.request)
                                                              : agent->enqueueDownload(entry.request);
                EXPECT_EQ(queuedResult.getCode(), QDError::eNoError);
                queued[index].push_back(std::move(entry));
                if (number >= kCancelLag && queued[index][number - kCancelLag].cancelled) {
                    queued[index][number - kCancelLag].request->cancel();
                }
            }
            --producing;
        });
    }
    int passes = 0;
    while (producing.load() != 0 && passes < kMaxPasses) {
        pass();
        ++passes;
        counter.advance();
    }
    for (std::thread& producer : producers) {
        producer.join();
    }

    const auto allRan = [&] {
        for (const std::vector<Queued>& entries : queued) {
            for (const Queued& entry : entries) {
                if (!entry.cancelled && ran_[entry.request.get()] == 0) {
                    return false;
                }
            }
        }
        return true;
    };
    while (!allRan() && passes < kMaxPasses) {
        pass();
        ++passes;
    }
    ASSERT_TRUE(allRan());

    for (const std::vector<Queued>& entries : queued) {
        for (const Queued& entry : entries) {
            const int ran = ran_[entry.request.get()];
            EXPECT_EQ(entry.request->queueHost(), agent.get());
            if (entry.cancelled) {
                // Cancelled while queued it never runs; once running, it is aborted at most once.
                EXPECT_LE(ran, 1);
                EXPECT_LE(entry.request->aborts(), ran);
            } else {
                EXPECT_EQ(ran, 1);
                EXPECT_EQ(entry.request->aborts(), 0);
            }
        }
    }
    // Connections are reused: never more than two to the server.
    EXPECT_LE(factory->hosts().size(), 2u);
}

}  // namespace
}  // namespace comm::http
