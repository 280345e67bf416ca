/*
 * Tests QDLogData against a fresh logger: a filled record takes the names set in SetUp and a time
 * stamp, null texts become empty, an eEmpty record stays blank, and a copy keeps its texts after
 * the original is cleared.
 */
#include "qdrt/log/QDLogData.h"

#include <gtest/gtest.h>

#include <regex>

#include "qdrt/log/QDLogger.h"

namespace {

class QDLogDataTest : public ::testing::Test {
protected:
    // Destroying the logger first drops whatever names an earlier test left, so each test starts
    // from "proc" and "main".
    void SetUp() override {
        QDLogger::destroy();
        QDLogger::setProcessName("proc");
        QDLogger::setThreadName("main", false);
    }
    void TearDown() override {
        QDLogger::clearThreadName();
        QDLogger::destroy();
    }
};

TEST_F(QDLogDataTest, FilledRecordTakesWhatTheLoggerKnows) {
    // The null component is expected back as an empty text.
    QDLogData record(1, "Fn", nullptr, "message");
    EXPECT_EQ(record.level, 1u);
    EXPECT_STREQ(record.processName.c_str(), "proc");
    EXPECT_STREQ(record.threadName.c_str(), "main");
    EXPECT_STREQ(record.function.c_str(), "Fn");
    EXPECT_STREQ(record.component.c_str(), "");
    EXPECT_STREQ(record.message.c_str(), "message");
    EXPECT_TRUE(std::regex_match(record.timeStamp.c_str(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} PST)")));

    QDLogData filled(QDLogData::eFill);
    EXPECT_EQ(filled.level, 0u);
    EXPECT_STREQ(filled.processName.c_str(), "proc");
    EXPECT_FALSE(filled.timeStamp.isEmpty());
    EXPECT_TRUE(filled.message.isEmpty());

    QDLogData empty;
    EXPECT_TRUE(empty.processName.isEmpty());
    EXPECT_TRUE(empty.timeStamp.isEmpty());
}

TEST_F(QDLogDataTest, CopyAndClear) {
    QDLogData record(-1, "ts", "p", "t", "f", "c", "m");
    QDLogData copy(record);
    // Level -1 is kept as its bit pattern, 0xFFFFFFFF.
    EXPECT_EQ(copy.level, static_cast<uint32_t>(-1));
    EXPECT_STREQ(copy.message.c_str(), "m");
    record.clear();
    EXPECT_EQ(record.level, 0u);
    EXPECT_TRUE(record.timeStamp.isEmpty());
    EXPECT_TRUE(record.message.isEmpty());
    // The copy's texts are its own, so clearing record leaves them.
    EXPECT_STREQ(copy.timeStamp.c_str(), "ts");
}

}  // namespace
