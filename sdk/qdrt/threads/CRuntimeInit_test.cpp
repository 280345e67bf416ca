/*
 * Tests the guard against a recording store. The first guard rearms and initializes the store, the
 * last one shuts it down, every guard reports the store's result, and a guard dropped unasked
 * warns. The store is a function-local singleton that outlives each test, so SetUp clears its
 * calls and result. Giving the guards their own runtime type gives them a user count apart from
 * the production one.
 */
#include "qdrt/threads/CRuntimeInit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"

namespace qdrt {
namespace {

// A store that records what the guards ask of it; the test's own runtime gives the guards a count of
// their own.
class RecordingStore {
public:
    static RecordingStore& getInstance() {
        static RecordingStore store;
        return store;
    }
    void rearm() { calls.push_back("rearm"); }
    void initialize() { calls.push_back("initialize"); }
    void shutdown() { calls.push_back("shutdown"); }
    QDResult getResult() { return result; }

    std::vector<std::string> calls;
    QDResult result{QDError::eNoError};
};

// A distinct type gives Guard its own static count and mutex.
struct TestRuntime {};
using Guard = CRuntimeInit<TestRuntime, RecordingStore>;

// Must match the destructor's text exactly.
constexpr char kWarning[] =
    "Please call initResult() to check for failure, immediately after the CRuntimeInit constructor.";

class CRuntimeInitTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.attach());
        store().calls.clear();
        store().result = QDError::eNoError;
    }

    static RecordingStore& store() { return RecordingStore::getInstance(); }

    QDLogCapture log_;
};

TEST_F(CRuntimeInitTest, TheFirstGuardStartsTheStoreAndTheLastStopsIt) {
    // Held in optionals so the test can drop the guards in a chosen order with reset.
    std::optional<Guard> first(std::in_place);
    std::optional<Guard> second(std::in_place);
    EXPECT_EQ(store().calls, (std::vector<std::string>{"rearm", "initialize"}));
    EXPECT_EQ(first->initResult().getCode(), QDError::eNoError);
    EXPECT_EQ(second->initResult().getCode(), QDError::eNoError);

    first.reset();
    // The count falls from 2 to 1, so nothing new is recorded.
    EXPECT_EQ(store().calls.size(), 2u);
    second.reset();
    EXPECT_EQ(store().calls, (std::vector<std::string>{"rearm", "initialize", "shutdown"}));

    // A later first guard starts the store again.
    Guard again;
    EXPECT_EQ(again.initResult().getCode(), QDError::eNoError);
    // The count rose from 0 again: rearm and initialize make 5 calls. This guard's own shutdown
    // runs only after the assertions.
    EXPECT_EQ(store().calls.size(), 5u);
    // Every guard here asked for its result, so none warned.
    EXPECT_TRUE(log_.messagesAt(QDLogLevel::eWarning).empty());
}

TEST_F(CRuntimeInitTest, EveryGuardReportsTheStoresResult) {
    store().result = QDResult(QDError::eNotFound);
    Guard first;
    Guard second;
    EXPECT_EQ(first.initResult().getCode(), QDError::eNotFound);
    EXPECT_EQ(second.initResult().getCode(), QDError::eNotFound);
}

TEST_F(CRuntimeInitTest, AGuardDroppedWithoutItsResultWarnsOnce) {
    { Guard unchecked; }
    EXPECT_EQ(log_.messagesAt(QDLogLevel::eWarning), std::vector<std::string>{kWarning});
}

}  // namespace
}  // namespace qdrt
