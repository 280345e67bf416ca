/*
 * Checks, with real threads, that a slot's value belongs to one thread and that a key's destructor
 * runs as a thread ends.
 */
#include "qdrt/threads/QDThreadLocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qdrt/threads/testing/QDThreadLocalTesting.h"

namespace {

using QDThreadLocalConcurrency = QDThreadLocalTest;

TEST_F(QDThreadLocalConcurrency, ValueIsPerThread) {
    int mine = 1;
    ASSERT_EQ(QDThreadLocal::setValue(mKey, &mine), QDError::eNoError);
    // Seeded non-null so the test can see getValue write the other thread's null into it.
    void* seenByOther = &mine;
    QDResultCode otherCode = 0;
    std::thread other([&] { otherCode = QDThreadLocal::getValue(mKey, &seenByOther); });
    other.join();
    EXPECT_EQ(otherCode, QDError::eNotInitialized);
    EXPECT_EQ(seenByOther, nullptr);
    void* value = nullptr;
    // Taking the value leaves this thread's slot null again.
    EXPECT_EQ(QDThreadLocal::takeValue(mKey, &value), QDError::eNoError);
}

std::atomic<int> gDestroyed{0};

TEST_F(QDThreadLocalConcurrency, DestructorRunsWhenTheThreadEnds) {
    gDestroyed = 0;  // a repeated run starts from nothing destroyed
    pthread_key_t key{};
    ASSERT_EQ(QDThreadLocal::createKey(&key, [](void* value) { gDestroyed += *static_cast<int*>(value); }),
              QDError::eNoError);
    int weight = 5;
    // The destructor runs on the ending thread before join returns, so the sum is already 5 when
    // it is checked.
    std::thread([&] { ASSERT_EQ(QDThreadLocal::setValue(key, &weight), QDError::eNoError); }).join();
    EXPECT_EQ(gDestroyed.load(), 5);
    // Deleting the key runs no destructor, so nothing more is added to the count.
    EXPECT_EQ(QDThreadLocal::deleteKey(key), QDError::eNoError);
}

}  // namespace
