// Test helper of the logger: a fresh logger for each test, with a listener and a target that keep what
// they are given, and a formatter of plain lines. Header-only: for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qdrt/log/ILogListener.h"
#include "qdrt/log/ILogTarget.h"
#include "qdrt/log/QDLogFormatter.h"
#include "qdrt/log/QDLogger.h"

class QDLoggerTest : public ::testing::Test {
protected:
    struct Event {
        int32_t level;
        std::string timeStamp;
        std::string processName;
        std::string threadName;
        std::string function;
        std::string component;
        std::string message;
    };

    static std::string text(const char* value) { return value != nullptr ? value : ""; }

    class Listener : public ILogListener {
    public:
        void onLogEvent(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                        const char* function, const char* component, const char* message) override {
            std::lock_guard<std::mutex> guard(mLock);
            mEvents.push_back({level, text(timeStamp), text(processName), text(threadName), text(function),
                               text(component), text(message)});
        }
        std::vector<Event> events() {
            std::lock_guard<std::mutex> guard(mLock);
            return mEvents;
        }
        std::vector<std::string> messages() {
            std::vector<std::string> messages;
            for (const Event& event : events()) {
                messages.push_back(event.message);
            }
            return messages;
        }

    private:
        std::mutex mLock;
        std::vector<Event> mEvents;
    };

    class Target : public ILogTarget {
    public:
        void write(const char* line) override {
            std::lock_guard<std::mutex> guard(mLock);
            mLines.push_back(text(line));
        }
        std::vector<std::string> lines() {
            std::lock_guard<std::mutex> guard(mLock);
            return mLines;
        }

    private:
        std::mutex mLock;
        std::vector<std::string> mLines;
    };

    // A formatter whose lines are only the level and the message, and whose stamps are fixed.
    class PlainFormatter : public QDLogFormatter {
    public:
        QDResultCode timeStamp(QDShortString& out) override {
            return out.assign("stamp", 5) ? QDError::eNoError : QDError::eIncomplete;
        }
        bool compose(int32_t level, const char*, const char*, const char*, const char*, const char*,
                     const char* message, QDShortString& line) override {
            QDShortString prefix;
            if (!levelPrefix(level, prefix)) {
                return false;
            }
            std::string text = std::to_string(level) + " " + message;
            return line.assign(text.c_str(), static_cast<uint16_t>(text.size()));
        }
    };

    void SetUp() override { QDLogger::destroy(); }
    void TearDown() override {
        QDLogger::clearThreadName();
        QDLogger::setDebugEnabled(false);
        QDLogger::setThreadNamesShown(true);
        QDLogger::destroy();
    }

    // Attaches the test's listener and target, without replay and without repeat collapsing.
    void attach() {
        QDLogger::setCollapsingEnabled(false);
        ASSERT_EQ(QDLogger::setListener(mListener, 0), QDError::eNoError);
        ASSERT_EQ(QDLogger::setTarget(mTarget, 0), QDError::eNoError);
        mAttached = true;
    }

    // What the buffer holds, replayed into a probe listener in place of the test's own.
    std::vector<std::string> buffered() {
        auto probe = std::make_shared<Listener>();
        QDLogger::removeListener(nullptr);
        EXPECT_EQ(QDLogger::setListener(probe, 1), QDError::eNoError);
        QDLogger::removeListener(probe);
        if (mAttached) {
            EXPECT_EQ(QDLogger::setListener(mListener, 0), QDError::eNoError);
        }
        return probe->messages();
    }

    std::shared_ptr<Listener> mListener = std::make_shared<Listener>();
    std::shared_ptr<Target> mTarget = std::make_shared<Target>();
    bool mAttached = false;
};
