#include "qdrt/threads/QDThreadLocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace {

class QDThreadLocalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QDThreadLocal::createKey(&mKey), QDError::eNoError); }
    void TearDown() override { EXPECT_EQ(QDThreadLocal::deleteKey(mKey), QDError::eNoError); }

    pthread_key_t mKey{};
};

TEST_F(QDThreadLocalTest, UnsetValueIsNotInitialized) {
    void* value = &mKey;
    EXPECT_EQ(QDThreadLocal::getValue(mKey, &value), QDError::eNotInitialized);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(QDThreadLocal::takeValue(mKey, &value), QDError::eNotInitialized);
    EXPECT_EQ(value, nullptr);
}

TEST_F(QDThreadLocalTest, TakeValueEmptiesTheSlot) {
    int stored = 7;
    ASSERT_EQ(QDThreadLocal::setValue(mKey, &stored), QDError::eNoError);
    void* value = nullptr;
    EXPECT_EQ(QDThreadLocal::getValue(mKey, &value), QDError::eNoError);
    EXPECT_EQ(value, &stored);
    EXPECT_EQ(QDThreadLocal::takeValue(mKey, &value), QDError::eNoError);
    EXPECT_EQ(value, &stored);
    EXPECT_EQ(QDThreadLocal::getValue(mKey, &value), QDError::eNotInitialized);
}

TEST(QDThreadLocal, KeyThatDoesNotExistIsNotFound) {
    int stored = 7;
    pthread_key_t missing = std::numeric_limits<pthread_key_t>::max();
    EXPECT_EQ(QDThreadLocal::setValue(missing, &stored), QDError::eNotFound);
}

using QDThreadLocalConcurrency = QDThreadLocalTest;

TEST_F(QDThreadLocalConcurrency, ValueIsPerThread) {
    int mine = 1;
    ASSERT_EQ(QDThreadLocal::setValue(mKey, &mine), QDError::eNoError);
    void* seenByOther = &mine;
    QDResultCode otherCode = 0;
    std::thread other([&] { otherCode = QDThreadLocal::getValue(mKey, &seenByOther); });
    other.join();
    EXPECT_EQ(otherCode, QDError::eNotInitialized);
    EXPECT_EQ(seenByOther, nullptr);
    void* value = nullptr;
    EXPECT_EQ(QDThreadLocal::takeValue(mKey, &value), QDError::eNoError);
}

std::atomic<int> gDestroyed{0};

TEST_F(QDThreadLocalConcurrency, DestructorRunsWhenTheThreadEnds) {
    pthread_key_t key{};
    ASSERT_EQ(QDThreadLocal::createKey(&key, [](void* value) { gDestroyed += *static_cast<int*>(value); }),
              QDError::eNoError);
    int weight = 5;
    std::thread([&] { ASSERT_EQ(QDThreadLocal::setValue(key, &weight), QDError::eNoError); }).join();
    EXPECT_EQ(gDestroyed.load(), 5);
    EXPECT_EQ(QDThreadLocal::deleteKey(key), QDError::eNoError);
}

}  // namespace
