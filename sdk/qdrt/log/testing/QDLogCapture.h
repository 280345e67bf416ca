// Test helper: captures what the logger dispatches, as records (what a listener sees) and as lines (what
// a target sees), so that a test can check a logged text exactly. Attach in SetUp, detach in TearDown:
//
//     void SetUp() override { mLog.attach(); }
//     void TearDown() override { mLog.detach(); }
//
// While attached it occupies the logger's listener and target and turns repeat collapsing off, so that
// every record arrives as it is logged; detach restores collapsing and forgets what was captured.
// Records may arrive from any thread. Header-only: it is for test programs, never for the library.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/log/ILogListener.h"
#include "qdrt/log/ILogTarget.h"
#include "qdrt/log/QDLogger.h"

class QDLogCapture {
public:
    struct Record {
        int32_t level;
        std::string timeStamp;
        std::string processName;
        std::string threadName;
        std::string function;
        std::string component;
        std::string message;
    };

    QDLogCapture() = default;
    ~QDLogCapture() { detach(); }
    QDLogCapture(const QDLogCapture&) = delete;
    QDLogCapture& operator=(const QDLogCapture&) = delete;

    // Attaches with nothing captured: turning collapsing off flushes a repeat report still pending
    // from earlier logging, and that report is dropped. False when another listener or target is attached.
    bool attach() {
        if (QDLogger::setListener(mSink, 0) != QDError::eNoError) {
            return false;
        }
        if (QDLogger::setTarget(mSink, 0) != QDError::eNoError) {
            QDLogger::removeListener(mSink);
            return false;
        }
        QDLogger::setCollapsingEnabled(false);
        clear();
        mAttached = true;
        return true;
    }

    void detach() {
        if (mAttached) {
            QDLogger::removeListener(mSink);
            QDLogger::removeTarget(mSink);
            QDLogger::setCollapsingEnabled(true);
            mAttached = false;
        }
        clear();
    }

    void clear() { mSink->clear(); }

    std::vector<Record> records() const { return mSink->records(); }
    std::vector<std::string> lines() const { return mSink->lines(); }
    // The messages of the records, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> messages;
        for (Record& record : records()) {
            messages.push_back(std::move(record.message));
        }
        return messages;
    }
    // The messages of the records at level, in order.
    std::vector<std::string> messagesAt(int32_t level) const {
        std::vector<std::string> messages;
        for (Record& record : records()) {
            if (record.level == level) {
                messages.push_back(std::move(record.message));
            }
        }
        return messages;
    }

private:
    class Sink : public ILogListener, public ILogTarget {
    public:
        void onLogEvent(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                        const char* function, const char* component, const char* message) override {
            std::lock_guard<std::mutex> guard(mLock);
            mRecords.push_back({level, text(timeStamp), text(processName), text(threadName), text(function),
                                text(component), text(message)});
        }

        void write(const char* line) override {
            std::lock_guard<std::mutex> guard(mLock);
            mLines.push_back(text(line));
        }

        void clear() {
            std::lock_guard<std::mutex> guard(mLock);
            mRecords.clear();
            mLines.clear();
        }

        std::vector<Record> records() {
            std::lock_guard<std::mutex> guard(mLock);
            return mRecords;
        }

        std::vector<std::string> lines() {
            std::lock_guard<std::mutex> guard(mLock);
            return mLines;
        }

    private:
        static std::string text(const char* value) { return value != nullptr ? value : ""; }

        std::mutex mLock;  // guards mRecords and mLines
        std::vector<Record> mRecords;
        std::vector<std::string> mLines;
    };

    std::shared_ptr<Sink> mSink = std::make_shared<Sink>();
    bool mAttached = false;
};
