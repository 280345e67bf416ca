/*
 * Tests QDLogBuffer by feeding records straight into onLogEvent and replaying them into collecting
 * consumers. MessageListener keeps "level timeStamp message" strings and LineTarget keeps each
 * written line. The tests cover the hundred-record cap and its order, clearing and disabling,
 * empty and missing consumers, and which records the default formatter turns into lines.
 */
#include "qdrt/log/QDLogBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/log/QDLogFormatter.h"

namespace {

class MessageListener : public ILogListener {
public:
    void onLogEvent(int32_t level, const char* timeStamp, const char*, const char*, const char*, const char*,
                    const char* message) override {
        // Every record here comes from add, which passes "ts" and a non-null message, so the
        // concatenation needs no null check.
        events.push_back(std::to_string(level) + " " + timeStamp + " " + message);
    }
    std::vector<std::string> events;
};

class LineTarget : public ILogTarget {
public:
    void write(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class QDLogBufferTest : public ::testing::Test {
protected:
    void add(int32_t level, const std::string& message) {
        // Only the level, the time stamp and the message matter to these tests; the other fields
        // are passed as null.
        mBuffer.onLogEvent(level, "ts", nullptr, nullptr, nullptr, nullptr, message.c_str());
    }
    // Each call uses a fresh listener, so it returns only what that one replay produced.
    std::vector<std::string> replay(bool clearAfter) {
        auto listener = std::make_shared<MessageListener>();
        mBuffer.replayTo(listener, clearAfter);
        return listener->events;
    }

    QDLogBuffer mBuffer;
};

TEST_F(QDLogBufferTest, KeepsTheFirstHundredRecordsInOrder) {
    // 101 records: the 101st is past kMaxRecords and is dropped, leaving records 1 to 100 in
    // arrival order.
    for (int index = 1; index <= 101; ++index) {
        add(1, "record " + std::to_string(index));
    }
    std::vector<std::string> events = replay(false);
    ASSERT_EQ(events.size(), 100u);
    EXPECT_EQ(events.front(), "1 ts record 1");
    EXPECT_EQ(events.back(), "1 ts record 100");
    // A replay without clearing keeps the records.
    EXPECT_EQ(replay(false).size(), 100u);
}

TEST_F(QDLogBufferTest, ReplayWithClearingStopsTheBuffering) {
    add(1, "first");
    EXPECT_EQ(replay(true), std::vector<std::string>{"1 ts first"});
    // The clearing replay also disabled keeping, so "after" is dropped.
    add(1, "after");
    EXPECT_TRUE(replay(false).empty());
}

TEST_F(QDLogBufferTest, ReplayOfAnEmptyBufferLeavesBufferingOn) {
    EXPECT_TRUE(replay(true).empty());
    add(1, "kept");
    EXPECT_EQ(replay(false), std::vector<std::string>{"1 ts kept"});
}

TEST_F(QDLogBufferTest, ClearAndDisable) {
    add(1, "dropped by clear");
    mBuffer.clear();
    add(1, "not kept after clear");
    EXPECT_TRUE(replay(false).empty());
    // clear() had disabled keeping; only setEnabled(true) turns it back on.
    mBuffer.setEnabled(true);
    add(1, "kept");
    mBuffer.setEnabled(false);
    add(1, "not kept while disabled");
    EXPECT_EQ(replay(false), std::vector<std::string>{"1 ts kept"});
}

TEST_F(QDLogBufferTest, ReplayToTargetWritesTheLinesTheFormatterMakes) {
    // With the default QDLogFormatter, level 3 gets the "E: " prefix, level -1 gets no prefix, and
    // levels 4 and 0 make no line, so only two of the four records reach the target.
    add(3, "error");
    add(4, "never a line");
    add(0, "debug lines are off");
    add(-1, "plain");
    auto target = std::make_shared<LineTarget>();
    mBuffer.replayTo(target, std::make_shared<QDLogFormatter>(), true);
    EXPECT_EQ(target->lines, (std::vector<std::string>{"ts E: error", "ts plain"}));
    // clearAfter was true, so the buffer is empty afterwards.
    EXPECT_TRUE(replay(false).empty());
}

// Writes records handed over whole as a fixed text, so that a line shows which form made it.
class RecordFormTellingFormatter : public QDLogFormatter {
public:
    using QDLogFormatter::format;
    // Only the record form is overridden; a line made through it would read "record form".
    QDResultCode format(const QDLogData&, QDShortString& line) override {
        return line.assign("record form", 11) ? QDError::eNoError : QDError::eNoMemory;
    }
};

TEST_F(QDLogBufferTest, ReplayToTargetFormatsTheRecordFields) {
    add(3, "error");
    auto target = std::make_shared<LineTarget>();
    mBuffer.replayTo(target, std::make_shared<RecordFormTellingFormatter>(), false);
    // The normal formatted line proves the buffer called the field form of format.
    EXPECT_EQ(target->lines, std::vector<std::string>{"ts E: error"});
}

TEST_F(QDLogBufferTest, ReplayToMissingConsumerDoesNothing) {
    add(1, "kept");
    // Each of these calls returns before locking because one pointer is empty, so clearAfter has
    // no effect and "kept" survives.
    mBuffer.replayTo(std::shared_ptr<ILogListener>(), true);
    mBuffer.replayTo(std::make_shared<LineTarget>(), std::shared_ptr<ILogFormatter>(), true);
    mBuffer.replayTo(std::shared_ptr<ILogTarget>(), std::make_shared<QDLogFormatter>(), true);
    EXPECT_EQ(replay(false), std::vector<std::string>{"1 ts kept"});
}

}  // namespace
