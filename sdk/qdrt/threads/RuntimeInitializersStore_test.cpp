/*
 * Tests the runtime initialiser store on a fresh instance per test, not the process-wide one. It
 * covers the order of initialisers, a failure ending a pass, registration during a pass,
 * finalisers, the refusal of repeated or late passes, and rearming. The registered functions
 * record each call in gCalls, and they reach the fixture's store through gStore; SetUp resets
 * both.
 */
#include "qdrt/threads/RuntimeInitializersStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/threads/QDRuntimeInit.h"

namespace qdrt::detail {
namespace {

// What the initialisers and finalisers below did, in order. Plain functions cannot carry state.
std::vector<std::string> gCalls;
// Points at the fixture's store during a test, so that registersTwo can register into the pass
// that is running it.
RuntimeInitializersStore* gStore = nullptr;

QDResult first1() {
    gCalls.push_back("first 1");
    return QDError::eNoError;
}
QDResult second1() {
    gCalls.push_back("second 1");
    return QDError::eNoError;
}
QDResult three() {
    gCalls.push_back("3");
    return QDError::eNoError;
}
QDResult five() {
    gCalls.push_back("5");
    return QDError::eNoError;
}
QDResult failing() {
    gCalls.push_back("failing");
    return QDResult(QDError::eNotFound);
}
// Registers at order 2 during the pass; the pass takes its initialisers one at a time from the
// front, so three runs right after this order 1 initialiser and before five.
QDResult registersTwo() {
    gCalls.push_back("registers 2");
    gStore->addInitializer(2, &three);
    return QDError::eNoError;
}

class RuntimeInitializersStoreTest : public testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gStore = &store;
    }
    void TearDown() override { gStore = nullptr; }

    // A fresh store for each test; the process-wide instance is left alone.
    RuntimeInitializersStore store;
};

TEST_F(RuntimeInitializersStoreTest, RunsLowestOrderFirstAndOnlyOnce) {
    store.addInitializer(5, &five);
    store.addInitializer(1, &first1);
    store.addInitializer(3, &three);
    store.addInitializer(1, &second1);
    // A null initialiser is skipped without ending the pass.
    store.addInitializer(4, nullptr);
    store.initialize();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first 1", "second 1", "3", "5"}));
    EXPECT_EQ(store.getResult().getCode(), QDError::eNoError);

    // A second initialize runs nothing, not even the newly registered initialiser, and sets
    // eBadState with a text that starts with the message and is followed by the location.
    store.addInitializer(1, &first1);
    store.initialize();
    EXPECT_EQ(gCalls.size(), 4u);
    QDResult again = store.getResult();
    EXPECT_EQ(again.getCode(), QDError::eBadState);
    EXPECT_EQ(std::string(again.getText())
                  .rfind("RuntimeInitializersStore already initialized at , "
                         "runtimeinitializersstore.cpp:",
                         0),
              0u)
        << again.getText();
}

TEST_F(RuntimeInitializersStoreTest, AFailureStopsThePass) {
    store.addInitializer(1, &first1);
    store.addInitializer(2, &failing);
    // Never runs: the pass stops at failing, whose code becomes the result.
    store.addInitializer(3, &three);
    store.initialize();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first 1", "failing"}));
    EXPECT_EQ(store.getResult().getCode(), QDError::eNotFound);
}

TEST_F(RuntimeInitializersStoreTest, AnInitializerRegisteredMeanwhileRunsInTheSamePass) {
    store.addInitializer(1, &registersTwo);
    store.addInitializer(5, &five);
    store.initialize();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"registers 2", "3", "5"}));
}

TEST_F(RuntimeInitializersStoreTest, FinalizersRunInRegistrationOrderThenInitializeIsRefused) {
    EXPECT_TRUE(store.addFinalizer(&five));
    EXPECT_TRUE(store.addFinalizer(&failing));
    // Finalisers go on past a failure, which is only logged, and a null one is skipped; the result
    // stays eNoError.
    EXPECT_TRUE(store.addFinalizer(nullptr));
    EXPECT_TRUE(store.addFinalizer(&first1));
    store.shutdown();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"5", "failing", "first 1"}));
    EXPECT_EQ(store.getResult().getCode(), QDError::eNoError);

    // The first shutdown forgot the finalisers, so the second runs none.
    store.shutdown();
    EXPECT_EQ(gCalls.size(), 3u);
    store.addInitializer(1, &first1);
    store.initialize();
    EXPECT_EQ(gCalls.size(), 3u);
    QDResult refused = store.getResult();
    EXPECT_EQ(refused.getCode(), QDError::eBadState);
    EXPECT_EQ(std::string(refused.getText()).rfind("RuntimeInitializersStore already shutdown at ", 0), 0u)
        << refused.getText();
}

// The runtime may stop and start again: the initialisers stay registered and run at each start,
// finalisers run once and are forgotten, and only a shut-down store is re-armed.
TEST_F(RuntimeInitializersStoreTest, RearmAfterShutdownRunsTheInitializersAgain) {
    store.addInitializer(1, &first1);
    store.addInitializer(2, &failing);
    store.addInitializer(3, &three);
    EXPECT_TRUE(store.addFinalizer(&five));

    // rearm before any shutdown does nothing; the second initialize is refused, so the pass runs
    // once and eBadState replaces the failure's eNotFound.
    store.rearm();
    store.initialize();
    store.rearm();
    store.initialize();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first 1", "failing"}));
    EXPECT_EQ(store.getResult().getCode(), QDError::eBadState);

    store.shutdown();
    // rearm after shutdown resets the result to eNoError and the initialisers run again, but the
    // finaliser five was forgotten and does not run at the last shutdown.
    store.rearm();
    EXPECT_EQ(store.getResult().getCode(), QDError::eNoError);
    store.initialize();
    EXPECT_EQ(store.getResult().getCode(), QDError::eNotFound);
    store.shutdown();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first 1", "failing", "5", "first 1", "failing"}));
}

TEST(QDRuntimeInit, OrderZeroIsAFailedRequirement) {
    // Order 0 fails a requirement that throws QDRequireException; a null initialiser at order 7
    // gives 0.
    EXPECT_THROW((void)QDRuntimeInit::addInitializer(0, &five), QDRequireException);
    EXPECT_EQ(QDRuntimeInit::addInitializer(7, nullptr), 0);
}

}  // namespace
}  // namespace qdrt::detail
