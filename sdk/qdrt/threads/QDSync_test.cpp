/*
 * Checks, on one thread, how bad arguments are refused and what the any and all waits take and
 * give back, using look-only time-outs so nothing blocks.
 */
#include "qdrt/threads/QDSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/testing/QDSyncTestPeer.h"

namespace {

constexpr uint32_t kSyncAutoReset = 0;

TEST(QDSync, MultiObjectWaitRefusesBadArguments) {
    QDEvent event("argument", QDEvent::kManualReset, 0);
    QDSync* one[] = {&event};
    QDSync* withNull[] = {&event, nullptr};
    std::vector<QDSync*> sixtyFour(64, &event);
    struct Case {
        const char* what;
        QDSync** objects;
        int32_t count;
        QDResultCode expected;
    };
    // Each bad case runs in both modes, and the text check shows the result was made by
    // QD_ERROR_RETURNED in the wait code itself.
    const Case cases[] = {
        {"null array", nullptr, 1, QDError::ePreconditionFailed},
        {"no object", one, 0, QDError::ePreconditionFailed},
        {"negative count", one, -1, QDError::ePreconditionFailed},
        {"64 objects", sixtyFour.data(), 64, QDError::ePreconditionFailed},
        {"a null object", withNull, 2, QDError::eNullPointer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool waitAll : {false, true}) {
            QDResult waited = QDSync::waitMultiple(c.objects, c.count, 0, waitAll, nullptr);
            EXPECT_EQ(waited.getCode(), c.expected);
            // rfind with position 0 is a prefix test: it answers 0 only when the text starts with
            // that report.
            EXPECT_EQ(std::string(waited.getText()).rfind("Error returned at , qdsync.cpp:", 0), 0u)
                << waited.getText();
        }
    }
    EXPECT_EQ(QDSync::waitSingle(nullptr, 0).getCode(), QDError::eNullPointer);
    // 63 entries of one event are accepted: the waiter is registered 63 times on it, and one
    // removeWaiter drops them all. The event is manual-reset and unsignalled, so the single pass
    // times out.
    EXPECT_EQ(QDSync::waitMultiple(sixtyFour.data(), 63, 0, false, nullptr).getCode(), QDError::eTimeout);
}

TEST(QDSync, WaitForAnyTakesOnlyTheFirstAvailableObject) {
    QDEvent unsignalled("unsignalled", kSyncAutoReset, 0);
    QDEvent second("second", kSyncAutoReset, 0);
    QDEvent third("third", kSyncAutoReset, 0);
    ASSERT_EQ(second.set().getCode(), QDError::eNoError);
    ASSERT_EQ(third.set().getCode(), QDError::eNoError);
    QDSync* objects[] = {&unsignalled, &second, &third};
    uint32_t index = 0xFFFFFFFF;
    // unsignalled refuses, second is taken and the pass stops there, so third keeps its signal.
    EXPECT_EQ(QDSync::waitMultiple(objects, 3, 0, false, &index).getCode(), QDError::eNoError);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(second.test().getCode(), QDStatus::eNo);
    EXPECT_EQ(third.test().getCode(), QDStatus::eYes);
    EXPECT_EQ(QDSync::waitMultiple(objects, 3, 0, false, &index).getCode(), QDError::eTimeout);
    // Even after a time-out, the wait's registration is gone from every object.
    EXPECT_EQ(QDSyncTestPeer::waiterCount(unsignalled), 0u);
}

TEST(QDSync, WaitForAllTakesEveryObjectOrNone) {
    QDEvent first("first", kSyncAutoReset, 0);
    QDEvent second("second", kSyncAutoReset, 0);
    QDMutex mutex("all");
    QDSync* objects[] = {&first, &mutex, &second};
    ASSERT_EQ(first.set().getCode(), QDError::eNoError);
    uint32_t index = 0xFFFFFFFF;
    // first and the mutex are taken, then second refuses, so both go back and the time-out of 0
    // ends the wait; *index is written only on success.
    EXPECT_EQ(QDSync::waitMultiple(objects, 3, 0, true, &index).getCode(), QDError::eTimeout);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    // What the pass took went back.
    EXPECT_EQ(first.test().getCode(), QDStatus::eYes);
    EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eNo);

    ASSERT_EQ(first.set().getCode(), QDError::eNoError);
    ASSERT_EQ(second.set().getCode(), QDError::eNoError);
    // All three objects are available, so even kWaitForever returns in the first pass without
    // sleeping.
    EXPECT_EQ(QDSync::waitMultiple(objects, 3, QDSync::kWaitForever, true, &index).getCode(),
              QDError::eNoError);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(first.test().getCode(), QDStatus::eNo);
    EXPECT_EQ(second.test().getCode(), QDStatus::eNo);
    EXPECT_EQ(mutex.isOwnedByCurrentThread(), QDStatus::eYes);
    EXPECT_EQ(mutex.unlock(), QDError::eNoError);
}

}  // namespace
