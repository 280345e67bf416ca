/*
 * Single-thread checks of the answers for an empty slot, a filled one, and a key that was never
 * created.
 */
#include "qdrt/threads/QDThreadLocal.h"

#include <gtest/gtest.h>

#include <limits>

#include "qdrt/threads/testing/QDThreadLocalTesting.h"

namespace {

TEST_F(QDThreadLocalTest, UnsetValueIsNotInitialized) {
    // Any non-null seed works; getValue must overwrite it with null.
    void* value = &mKey;
    EXPECT_EQ(QDThreadLocal::getValue(mKey, &value), QDError::eNotInitialized);
    EXPECT_EQ(value, nullptr);
    // takeValue stops at getValue's failure, so the slot is not written and value keeps the null
    // getValue gave it.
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
    // The largest key value is used as one never created, so pthread_setspecific answers EINVAL.
    pthread_key_t missing = std::numeric_limits<pthread_key_t>::max();
    EXPECT_EQ(QDThreadLocal::setValue(missing, &stored), QDError::eNotFound);
}

}  // namespace
