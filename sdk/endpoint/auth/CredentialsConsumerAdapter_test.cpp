/*
 * Tests CredentialsConsumerAdapter against a recording consumer: credentials pass through with the
 * password marked secure, a null text fails the flow with the conversion's code and an appended
 * line, and a host's code reaches the flow mapped.
 */
#include "endpoint/auth/CredentialsConsumerAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "endpoint/auth/testing/RecordingGrantConsumers.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST(CredentialsConsumerAdapter, HandsTheCredentialsOverWithThePasswordSecure) {
    const auto flow = std::make_shared<testing::RecordingCredentialsConsumer>();
    CredentialsConsumerAdapter adapter(flow);
    adapter.acceptCredentials("user", "secret word");
    // A single entry shows that the flow got exactly one acceptCredentials call.
    EXPECT_THAT(flow->accepted, ElementsAre("user secret word"));
    EXPECT_TRUE(flow->passwordSecure);
    EXPECT_THAT(flow->failures, IsEmpty());
}

TEST(CredentialsConsumerAdapter, FailsTheFlowWhenATextIsMissing) {
    const struct {
        const char* name;
        const char* userName;
        const char* password;
    } cases[] = {
        {"no password", "user", nullptr},
        {"no user name", nullptr, "secret word"},
    };
    // Each case gets a fresh recorder, so the one failure counted belongs to that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flow = std::make_shared<testing::RecordingCredentialsConsumer>();
        CredentialsConsumerAdapter(flow).acceptCredentials(c.userName, c.password);
        EXPECT_THAT(flow->accepted, IsEmpty());
        ASSERT_EQ(flow->failures.size(), 1u);
        // The null text's conversion code survives QD_ERROR_OCCURRED unchanged.
        EXPECT_EQ(flow->failures[0].getCode(), QDError::eNullPointer);
        EXPECT_THAT(flow->failures[0].getText(), StartsWith("Error occurred at "));
        // The text starts with the failure's location and ends with the adapter's line, after a
        // newline and a tab.
        EXPECT_THAT(flow->failures[0].getText(),
                    EndsWith("\n\tFailed to convert credentials from UTF-8 encoding"));
    }
}

TEST(CredentialsConsumerAdapter, FailsTheFlowWithTheHostsCode) {
    const struct {
        vantor::RCode given;
        QDResultCode heard;
    } cases[] = {{2028, QDError::eUserCanceled}, {2000, QDError::eSomeError}, {1000, QDError::eSomeError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto flow = std::make_shared<testing::RecordingCredentialsConsumer>();
        CredentialsConsumerAdapter(flow).credentialsNotAvailable(c.given);
        ASSERT_EQ(flow->failures.size(), 1u);
        EXPECT_EQ(flow->failures[0].getCode(), c.heard);
        EXPECT_THAT(flow->failures[0].getText(), StartsWith("Credentials not available at "));
    }
}

}  // namespace
}  // namespace endpoint::auth
