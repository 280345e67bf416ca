/*
 * Checks that the event of a triggered task keeps the given name and reset mode and is not entered
 * by name.
 */
#include "sockets/jscheduler/JTriggeredTaskBase.h"

#include <gtest/gtest.h>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/testing/JCountingTriggeredTask.h"

namespace sockets::jscheduler {
namespace {

TEST(JTriggeredTaskBaseTest, EventKeepsItsNameAndResetMode) {
    JCountingTriggeredTask automatic("auto trigger", false);
    JCountingTriggeredTask manual("manual trigger", true);
    ASSERT_EQ(automatic.getEvent()->set().getCode(), QDError::eNoError);
    ASSERT_EQ(manual.getEvent()->set().getCode(), QDError::eNoError);

    EXPECT_STREQ(automatic.getEvent()->getName().c_str(), "auto trigger");
    // An auto-reset event's test consumes the signal, so its second test answers no, while the
    // manual-reset event stays set.
    EXPECT_EQ(automatic.getEvent()->test().getCode(), QDStatus::eYes);
    EXPECT_EQ(automatic.getEvent()->test().getCode(), QDStatus::eNo);
    EXPECT_EQ(manual.getEvent()->test().getCode(), QDStatus::eYes);
    EXPECT_EQ(manual.getEvent()->test().getCode(), QDStatus::eYes);
    // The event was not entered in the named-event table, so looking it up by name finds nothing.
    EXPECT_EQ(QDEvent::testNamed(QDString("manual trigger")).getCode(), QDError::eNotFound);
}

}  // namespace
}  // namespace sockets::jscheduler
