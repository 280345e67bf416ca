#include "endpoint/sdk/api/StopNotifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/CallbackLog.h"

namespace endpoint::sdk::api {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Only a broken run comes near it.
constexpr std::chrono::seconds kSafetyBound{60};

// An operation whose host writes what it heard, with the thread, into a log; held, it waits for the
// test before it returns.
class HeardOperation : public AcceptedOperation {
public:
    HeardOperation(qdtest::CallbackLog& log, std::string name)
        : AcceptedOperation("request"), log_(log), name_(std::move(name)) {}
    ~HeardOperation() override { log_.add(name_ + " gone"); }

    // The next tellFailure waits for release.
    void hold() { held_ = true; }
    void release() { released_.set_value(); }

protected:
    QDResult tellFailure(const QDResult& failure) override {
        log_.add(name_ + " heard " + std::to_string(failure.getCode()));
        if (held_) {
            static_cast<void>(released_.get_future().wait_for(kSafetyBound));
        }
        return QDError::eNoError;
    }

private:
    qdtest::CallbackLog& log_;
    const std::string name_;
    bool held_ = false;
    std::promise<void> released_;
};

// The hosts hear the stop on a notification thread, one after the other in the order given, and have
// heard it, with nothing of their operations kept, when notify returns.
TEST(StopNotifier, TellsEachOnANotificationThreadBeforeItReturns) {
    qdtest::CallbackLog log;
    StopNotifier::Operations stopped{std::make_shared<HeardOperation>(log, "first"),
                                     std::make_shared<HeardOperation>(log, "second")};
    StopNotifier::notify(std::move(stopped));
    EXPECT_THAT(log.lines(),
                ElementsAre("first heard 2007", "second heard 2007", "first gone", "second gone"));
    EXPECT_THAT(log.threads(), ElementsAre("Notify", "Notify", "Notify", "Notify"));
}

// A host handler that takes a while holds the stop that long, and no longer: notify returns only once it
// returned and the next was told, with nothing of them kept.
TEST(StopNotifier, WaitsWithoutALimitForAHandlerThatTakesAWhile) {
    qdtest::CallbackLog log;
    auto held = std::make_shared<HeardOperation>(log, "held");
    held->hold();
    const std::weak_ptr<HeardOperation> watched = held;
    StopNotifier::Operations stopped{std::move(held), std::make_shared<HeardOperation>(log, "next")};
    auto notified = std::async(std::launch::async, [operations = std::move(stopped)]() mutable {
        StopNotifier::notify(std::move(operations));
    });
    ASSERT_TRUE(log.waitFor(1));
    // Still inside the held handler, which the test alone releases.
    EXPECT_EQ(notified.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_THAT(log.lines(), ElementsAre("held heard 2007"));

    watched.lock()->release();
    ASSERT_EQ(notified.wait_for(kSafetyBound), std::future_status::ready);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 2),
                ElementsAre("held heard 2007", "next heard 2007"));
    // The test's own hold of the held operation, for its release, may end after the notifier's.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
                UnorderedElementsAre("held gone", "next gone"));
}

}  // namespace
}  // namespace endpoint::sdk::api
