// Test helper of the thread-local slots: a fixture holding a fresh key for each test. Header-only: for
// test programs, never for the library.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include "qdrt/threads/QDThreadLocal.h"

class QDThreadLocalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QDThreadLocal::createKey(&mKey), QDError::eNoError); }
    void TearDown() override { EXPECT_EQ(QDThreadLocal::deleteKey(mKey), QDError::eNoError); }

    pthread_key_t mKey{};
};
