// Test helper of the repeat collapsing: a fresh logger without buffer, whose listener keeps every
// record it is given as "<level> <thread name> message", on a thread named "main". Header-only: for
// test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qdrt/log/ILogListener.h"
#include "qdrt/log/QDLogger.h"

class QDLogCollapserTest : public ::testing::Test {
protected:
    // Records what the logger dispatches, from any thread.
    class MessageListener : public ILogListener {
    public:
        void onLogEvent(int32_t level, const char*, const char*, const char* threadName, const char*,
                        const char*, const char* message) override {
            std::lock_guard<std::mutex> guard(mLock);
            mEvents.push_back(std::to_string(level) + " <" + threadName + "> " + message);
        }
        std::vector<std::string> events() {
            std::lock_guard<std::mutex> guard(mLock);
            return mEvents;
        }

    private:
        std::mutex mLock;
        std::vector<std::string> mEvents;
    };

    void SetUp() override {
        QDLogger::destroy();
        QDLogger::setBufferEnabled(false);
        ASSERT_EQ(QDLogger::setListener(mListener, 0), QDError::eNoError);
        QDLogger::setThreadName("main", false);
    }
    void TearDown() override {
        QDLogger::clearThreadName();
        QDLogger::destroy();
    }

    void logTimes(int times, const char* message, int32_t level = 2) {
        for (int index = 0; index < times; ++index) {
            QDLogger::log(level, "Fn", "Comp", "%s", message);
        }
    }

    std::shared_ptr<MessageListener> mListener = std::make_shared<MessageListener>();
};
