#include "endpoint/auth/AuthApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <memory>

#include "endpoint/auth/CredentialsSourceAdapter.h"
#include "endpoint/auth/OAuthCodeGrantSourceAdapter.h"
#include "endpoint/auth/testing/HostSources.h"
#include "endpoint/auth/testing/RecordingGrantConsumers.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {
namespace {

using ::testing::ElementsAre;
using vantor::types::RefPtr;

TEST(AuthApi, RefusesNullHostSources) {
    void* const untouched = reinterpret_cast<void*>(0x10);
    auto* grant = static_cast<vantor::auth::IOAuthCodeGrantSource*>(untouched);
    auto* credentials = static_cast<vantor::auth::ICredentialsSource*>(untouched);
    EXPECT_EQ(AuthApi::createCustomOAuthCodeGrantSourceAdapter(nullptr, grant), 2005u);
    EXPECT_EQ(AuthApi::createCustomCredentialsSourceAdapter(nullptr, credentials), 2005u);
    EXPECT_EQ(static_cast<void*>(grant), untouched);
    EXPECT_EQ(static_cast<void*>(credentials), untouched);
}

// The flow's request crosses to the host's source; the consumer handed over lives only as long as
// someone holds it, and the source adapter holds the public source.
TEST(AuthApi, CodeGrantRequestsReachTheHostsSource) {
    for (const bool retain : {false, true}) {
        SCOPED_TRACE(retain ? "host retains the consumer" : "host keeps no reference");
        testing::HostCodeGrantSource host;
        host.retainConsumer = retain;
        host.reportAddress = true;
        RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
        ASSERT_EQ(AuthApi::createCustomOAuthCodeGrantSourceAdapter(&host, source.ref()), 2000u);
        const auto adapter = std::make_shared<OAuthCodeGrantSourceAdapter>(source.get());
        EXPECT_EQ(source->retain(), 3u);
        source->release();

        const auto flow = std::make_shared<testing::RecordingCodeGrantConsumer>();
        EXPECT_EQ(adapter->requestAuthorizationCode("https://server.test/authorize?state=s", flow).getCode(),
                  QDError::eNoError);
        EXPECT_THAT(host.addresses, ElementsAre("https://server.test/authorize?state=s"));
        EXPECT_THAT(host.answers, ElementsAre(2000u));
        EXPECT_THAT(flow->addresses, ElementsAre("https://server.test/authorize?state=s"));
        EXPECT_EQ(flow.use_count(), retain ? 2 : 1);
        host.kept.reset();
        EXPECT_EQ(flow.use_count(), 1);
    }
}

TEST(AuthApi, CredentialsRequestsReachTheHostsSource) {
    testing::HostCredentialsSource host;
    host.retainConsumer = true;
    RefPtr<vantor::auth::ICredentialsSource> source;
    ASSERT_EQ(AuthApi::createCustomCredentialsSourceAdapter(&host, source.ref()), 2000u);
    const auto adapter = std::make_shared<CredentialsSourceAdapter>(source.get());

    const auto flow = std::make_shared<testing::RecordingCredentialsConsumer>();
    EXPECT_EQ(adapter->requestCredentials("read write", flow).getCode(), QDError::eNoError);
    EXPECT_THAT(host.scopes, ElementsAre("read write"));
    ASSERT_TRUE(host.kept.get() != nullptr);
    host.kept->acceptCredentials("user", "secret word");
    EXPECT_THAT(flow->accepted, ElementsAre("user secret word"));
    host.kept.reset();
    EXPECT_EQ(flow.use_count(), 1);
}

}  // namespace
}  // namespace endpoint::auth
