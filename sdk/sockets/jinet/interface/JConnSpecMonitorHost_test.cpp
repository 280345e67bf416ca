/*
 * Tests the host against a real store and credentials store. Specs stored before a monitor is set
 * are not replayed. Proxied specs arrive with the credentials held for their proxy, and direct
 * specs arrive with empty texts. A released monitor, or a host that has been destroyed, receives
 * nothing.
 */
#include "sockets/jinet/interface/JConnSpecMonitorHost.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/interface/testing/JRecordingConnSpecMonitor.h"

namespace sockets::jinet {
namespace {

using testing::JRecordingConnSpecMonitor;

// An HTTPS spec through proxy.example.com:8080 that asks for the user's Basic credentials.
JConnectionSpecPtr proxiedSpec() {
    // Asks for credentials for the HTTP proxy at proxy.example.com:8080, the target the
    // credentials entry in SetUp is filed under.
    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = eConnectionHttpProxy;
    spec->protocol = eProtocolHttps;
    spec->port = 443;
    spec->proxy = JProxyDescriptor(eProxyHttp, "proxy.example.com", 0, {}, 8080);
    spec->authInfo.status = 407;
    spec->authInfo.scheme = eAuthBasic;
    spec->authInfo.credentialKind = eCredentialUser;
    spec->authInfo.challenge = "Basic realm=\"corp\"";
    return spec;
}

class JConnSpecMonitorHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        provider_->setCredentialsStore(credentials_);
        // User "ann", password "secret", domain "corp", filed under the Basic scheme and the
        // proxy's host and port.
        JCredentialsStoreTestPeer::put(*credentials_, JCredentialsKey("Basic", "proxy.example.com : 8080"),
                                       testing::makeEntry("ann", "secret", "corp", false));
        host_->setStoreAndAuthProvider(store_, provider_);
    }

    const JConnectionSpecStorePtr store_ = std::make_shared<JConnectionSpecStore>();
    const std::shared_ptr<JCredentialsStore> credentials_ = std::make_shared<JCredentialsStore>();
    const JAuthProviderPtr provider_ = std::make_shared<JAuthProvider>();
    const JConnSpecMonitorHostPtr host_ = std::make_shared<JConnSpecMonitorHost>();
    const std::shared_ptr<JRecordingConnSpecMonitor> monitor_ = std::make_shared<JRecordingConnSpecMonitor>();
};

TEST_F(JConnSpecMonitorHostTest, StoredSpecsReachTheMonitorWithTheirCredentials) {
    EXPECT_EQ(host_->getServiceId(), 405u);
    // No monitor has been set yet, so this spec reaches no one and is not counted below.
    store_->storeSpec(proxiedSpec());
    host_->setMonitor(monitor_);

    store_->storeSpec(proxiedSpec());
    auto direct = std::make_shared<JConnectionSpec>();
    direct->type = eConnectionDirect;
    direct->protocol = eProtocolJedi;
    direct->port = 5061;
    store_->storeSpec(direct);

    const auto notices = monitor_->notices();
    // Of three stores, only the two made after setMonitor produce notices, in storing order.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].spec->type, 2u);
    EXPECT_EQ(notices[0].spec->protocol, 3u);
    EXPECT_STREQ(notices[0].spec->proxyHost.c_str(), "proxy.example.com");
    EXPECT_EQ(notices[0].spec->proxyPort, 8080u);
    // The proxied spec found the entry put in SetUp.
    EXPECT_EQ(notices[0].user, "ann");
    EXPECT_EQ(notices[0].password, "secret");
    EXPECT_EQ(notices[0].domain, "corp");
    EXPECT_EQ(notices[1].spec->port, 5061u);
    // The direct spec has no proxy, so no credentials are attached.
    EXPECT_EQ(notices[1].user, "");
    EXPECT_EQ(notices[1].password, "");
    for (const auto& notice : notices) {
        // Every notice is marked secure, including those whose texts are empty.
        EXPECT_TRUE(notice.secure);
    }
}

// The host holds the monitor weakly and stops listening when it goes.
TEST_F(JConnSpecMonitorHostTest, NeitherAReleasedMonitorNorAGoneHostIsCalled) {
    host_->setMonitor(monitor_);
    const std::weak_ptr<JRecordingConnSpecMonitor> watched = monitor_;
    auto released = std::make_shared<JRecordingConnSpecMonitor>();
    host_->setMonitor(released);
    // The host now holds only the released monitor, which has expired, so the next spec notifies
    // no one.
    released.reset();
    store_->storeSpec(proxiedSpec());
    EXPECT_TRUE(monitor_->notices().empty());

    host_->setMonitor(monitor_);
    auto second = std::make_shared<JConnSpecMonitorHost>();
    // The second host takes the store's single listener slot from host_, which hears nothing more.
    second->setStoreAndAuthProvider(store_, nullptr);
    second->setMonitor(monitor_);
    store_->storeSpec(proxiedSpec());
    // Only the second host delivered, so exactly one notice arrives.
    ASSERT_EQ(monitor_->notices().size(), 1u);
    // Without a provider no credentials are looked up.
    EXPECT_EQ(monitor_->notices()[0].user, "");
    // The second host's destructor clears the listener, so the next spec reaches neither host.
    second.reset();
    store_->storeSpec(proxiedSpec());
    EXPECT_EQ(monitor_->notices().size(), 1u);
}

}  // namespace
}  // namespace sockets::jinet
