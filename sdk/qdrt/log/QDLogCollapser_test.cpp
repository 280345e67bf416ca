/*
 * Tests the collapser as QDLogger uses it, through the QDLogCollapserTest fixture, whose listener
 * events read "level <thread> message". The tests cover runs of one to four records, a level
 * change, ending a run by clearing the thread name or by replacing the collapser, switching
 * collapsing off and on, and calls made directly on a collapser.
 */
#include "qdrt/log/QDLogCollapser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCollapserTesting.h"

namespace {

// The fixed start of emit's report; the count and the quoted message follow it.
const char kRepeated[] = "The last log message in this thread was repeated ";

TEST_F(QDLogCollapserTest, RunOfFourBecomesOneLineAndOneReport) {
    logTimes(4, "same");
    logTimes(1, "other");
    // The first "same" is written at once, the other three are swallowed, and "other" ends the
    // run, so the report (3 repeats) comes before "other".
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{
                                       "2 <main> same",
                                       std::string("2 <main> ") + kRepeated + "3 time(s)\n\t\"same\"",
                                       "2 <main> other",
                                   }));
}

TEST_F(QDLogCollapserTest, RunOfTwoIsWrittenTwiceWithoutReport) {
    logTimes(2, "same");
    logTimes(1, "other");
    // Count 2 at the end of the run: the record is written once more and no report is made.
    EXPECT_EQ(mListener->events(),
              (std::vector<std::string>{"2 <main> same", "2 <main> same", "2 <main> other"}));
}

TEST_F(QDLogCollapserTest, DifferentLevelEndsTheRun) {
    logTimes(1, "same", 2);
    logTimes(1, "same", 3);
    // The level is part of the comparison, so the level change ends a run of one, which owes
    // nothing.
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{"2 <main> same", "3 <main> same"}));
}

TEST_F(QDLogCollapserTest, ClearingTheThreadNameWritesThePendingReport) {
    logTimes(3, "same");
    // Nothing else ends this run; clearing the thread name writes the report for three records as
    // "2 time(s)".
    QDLogger::clearThreadName();
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{
                                       "2 <main> same",
                                       std::string("2 <main> ") + kRepeated + "2 time(s)\n\t\"same\"",
                                   }));
}

TEST_F(QDLogCollapserTest, ReplacingTheCollapserEndsTheRun) {
    logTimes(3, "same");
    auto replacement = std::make_shared<QDLogCollapser>();
    // Installing a new collapser ends the old one's pending run, giving the report, so there are
    // two events. Setting the same collapser again adds no line, and null is refused with
    // eBadParameter.
    EXPECT_EQ(QDLogger::setCollapser(replacement), QDError::eNoError);
    EXPECT_EQ(QDLogger::setCollapser(replacement), QDError::eNoError);
    EXPECT_EQ(QDLogger::setCollapser(nullptr), QDError::eBadParameter);
    EXPECT_EQ(mListener->events().size(), 2u);
    // The second "again" is swallowed by the replacement; removing the replacement ends that run
    // of two, which writes the record once more.
    logTimes(2, "again");
    EXPECT_EQ(QDLogger::removeCollapser(replacement), QDError::eNoError);
    // Without a collapser every record passes.
    logTimes(2, "plain");
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{
                                       "2 <main> same",
                                       std::string("2 <main> ") + kRepeated + "2 time(s)\n\t\"same\"",
                                       "2 <main> again",
                                       "2 <main> again",
                                       "2 <main> plain",
                                       "2 <main> plain",
                                   }));
}

TEST_F(QDLogCollapserTest, CollapsingCanBeSwitchedOffAndOn) {
    QDLogger::setCollapsingEnabled(false);
    // With collapsing off, both identical records are written.
    logTimes(2, "off");
    QDLogger::setCollapsingEnabled(true);
    logTimes(3, "on");
    QDLogger::clearThreadName();
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{
                                       "2 <main> off",
                                       "2 <main> off",
                                       "2 <main> on",
                                       std::string("2 <main> ") + kRepeated + "2 time(s)\n\t\"on\"",
                                   }));
}

TEST_F(QDLogCollapserTest, DirectUse) {
    QDLogCollapser collapser;
    EXPECT_EQ(collapser.emit(nullptr), QDError::eBadParameter);
    // This fresh collapser holds no record for the thread yet.
    EXPECT_EQ(collapser.flush(), QDError::eNotInitialized);
    EXPECT_EQ(collapser.process(1, "p", "t", nullptr, nullptr, "m"), QDError::eNoError);
    // A null and an empty function or component count as equal, so this is swallowed with count 2,
    // and the flush below writes it once more.
    EXPECT_EQ(collapser.process(1, "p", "t", "", "", "m"), QDError::eNoError);
    EXPECT_EQ(collapser.flush(), QDError::eNoError);
    // The first flush emptied the slot.
    EXPECT_EQ(collapser.flush(), QDError::eNotInitialized);
    // Null and empty texts are the same record: one dispatch, then the second record on flush.
    EXPECT_EQ(mListener->events(), (std::vector<std::string>{"1 <t> m", "1 <t> m"}));
}

}  // namespace
