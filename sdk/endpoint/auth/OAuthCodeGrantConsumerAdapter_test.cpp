/*
 * Tests the public code-grant consumer over a recording flow consumer: the answers the browser
 * gets for navigations, what is logged, and how a host's failure code reaches the flow. The
 * fixture shares one recorder with the adapter and attaches a log capture in SetUp. Each case can
 * therefore clear the log and then inspect the recorder's addresses and failures.
 */
#include "endpoint/auth/OAuthCodeGrantConsumerAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "endpoint/auth/testing/RecordingGrantConsumers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"

namespace endpoint::auth {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class OAuthCodeGrantConsumerAdapterTest : public ::testing::Test {
protected:
    // A failed attach ends the test at once, so no case runs without a capture to check.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }
    void TearDown() override { log_.detach(); }

    // Shared with the adapter, so the test sets the flow's answers and reads what it recorded
    // through the same object.
    const std::shared_ptr<testing::RecordingCodeGrantConsumer> flow_ =
        std::make_shared<testing::RecordingCodeGrantConsumer>();
    OAuthCodeGrantConsumerAdapter adapter_{flow_};
    QDLogCapture log_;
};

TEST_F(OAuthCodeGrantConsumerAdapterTest, AnswersWhatTheFlowTellsTheBrowser) {
    const struct {
        const char* name;
        bool letContinue;
        QDResultCode flowAnswer;
        vantor::RCode expected;
        bool logged;
    } cases[] = {
        {"another page", true, QDError::eNoError, 2000, false},
        {"the redirect address", false, QDError::eNoError, 2014, false},
        {"the flow fails", true, QDError::eBadParameter, 2014, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the expectations count the messages of one call only.
        log_.clear();
        flow_->letContinue = c.letContinue;
        flow_->answer = c.flowAnswer;
        EXPECT_EQ(adapter_.inspectNavigation("https://app.test/signed-in?code=c0de&state=s"), c.expected);
        if (c.logged) {
            // Only the failing flow logs: level 0 holds one message naming the operation, followed
            // by the flow's error code in parentheses.
            ASSERT_EQ(log_.messagesAt(0).size(), 1u);
            EXPECT_THAT(log_.messagesAt(0)[0],
                        StartsWith("virtual vantor::RCode "
                                   "endpoint::auth::OAuthCodeGrantConsumerAdapter::inspectNavigation(const "
                                   "char *)\n\t(2005)"));
        } else {
            EXPECT_THAT(log_.messages(), IsEmpty());
        }
    }
    // Every case asks the flow, including the failing one, so three addresses arrive, each copied
    // unchanged into a secure string.
    EXPECT_EQ(flow_->addresses.size(), 3u);
    EXPECT_EQ(flow_->addresses[0], "https://app.test/signed-in?code=c0de&state=s");
    EXPECT_TRUE(flow_->addressesSecure);
}

TEST_F(OAuthCodeGrantConsumerAdapterTest, StopsTheBrowserAtANullAddressWithoutAskingTheFlow) {
    // assign fails on null before the flow is asked, yet the browser still gets 2014 and one
    // message is logged.
    EXPECT_EQ(adapter_.inspectNavigation(nullptr), 2014u);
    EXPECT_THAT(flow_->addresses, IsEmpty());
    EXPECT_EQ(log_.messagesAt(0).size(), 1u);
}

// A host's code reaches the flow as the internal failure it stands for; one that is no failure is
// still a failure.
TEST_F(OAuthCodeGrantConsumerAdapterTest, FailsTheFlowWithTheHostsCode) {
    const struct {
        vantor::RCode given;
        QDResultCode heard;
    } cases[] = {
        {2020, QDError::eUnexpected}, {2028, QDError::eUserCanceled}, {3403, QDHttpError::eForbidden},
        {2000, QDError::eSomeError},  {1001, QDError::eSomeError},    {0, QDError::eSomeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // Cleared for each case, so exactly one failure per call is counted.
        flow_->failures.clear();
        adapter_.grantAcquisitionFailure(c.given);
        ASSERT_EQ(flow_->failures.size(), 1u);
        EXPECT_EQ(flow_->failures[0].getCode(), c.heard);
        // QD_LOCATION appends the place after the fixed text; the next check expects the source
        // file name in lower case, followed by a colon.
        EXPECT_THAT(flow_->failures[0].getText(), StartsWith("Code Grant Failure at "));
        EXPECT_THAT(flow_->failures[0].getText(), HasSubstr("oauthcodegrantconsumeradapter.cpp:"));
    }
}

}  // namespace
}  // namespace endpoint::auth
