/*
 * Checks the factory for schemes 0 and 1: the agent keeps the scheme it was given, and its
 * serialised token comes out secure and reads back through parseBearerTokenInfo to the same access
 * token.
 */
#include "comm/oauth/state/PersistTokenAgentFactory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

TEST(PersistTokenAgentFactory, MakesAnAgentThatKeepsItsSchemeAndSerializesItsToken) {
    for (const uint32_t scheme : {0u, 1u}) {
        SCOPED_TRACE(scheme);
        PersistTokenAgentFactory factory;
        IPersistTokenAgentPtr agent;
        ASSERT_EQ(factory.createPersistTokenAgent(scheme, "access-77", agent).getCode(), QDError::eNoError);
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->getScheme(), scheme);

        QDMemBlock tokenInfo;
        ASSERT_EQ(agent->serialize(tokenInfo).getCode(), QDError::eNoError);
        // The agent makes its token copy secure in its constructor, and its serialised output must
        // be secure as well.
        EXPECT_TRUE(tokenInfo.isSecure());
        QDString accessToken;
        ASSERT_EQ(parseBearerTokenInfo(tokenInfo, accessToken).getCode(), QDError::eNoError);
        EXPECT_STREQ(accessToken.c_str(), "access-77");
    }
}

}  // namespace
}  // namespace comm::http::auth
