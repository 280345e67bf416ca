/*
 * Exercises the installer and the provider inside a real network instance over temporary settings.
 * It checks what the installer puts in place and logs, that a second provider is refused, and that
 * the configuration service is required. It also checks which authenticator each scheme and kind
 * pair yields, and that credentials acquired in one instance are in the next instance's store.
 */
#include "sockets/jinet/auth/JAuthProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/auth/JAuthProviderInstaller.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/auth/testing/JRecordingCredentialsListener.h"
#include "sockets/jinet/auth/testing/JScriptedCredentialsUI.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet {
namespace {

using testing::describeCache;
using testing::JRecordingCredentialsListener;
using testing::JScriptedCredentialsUI;
using testing::JTempSettings;

// An instance with a configuration over the test settings.
class JAuthProviderTest : public ::testing::Test {
protected:
    // Every fixture test starts with the configuration service, which the installer needs.
    void SetUp() override { ASSERT_EQ(instance_.installService(JTempSettings::config()).getCode(), 2000u); }

    JAuthProviderPtr installed() {
        // 402 is the provider's service id.
        return std::dynamic_pointer_cast<JAuthProvider>(instance_.getService(402));
    }

    // Members are destroyed in reverse order, so the instance goes before the settings its
    // configuration reads.
    JTempSettings settings_;
    JInetInstance instance_;
};

TEST_F(JAuthProviderTest, TheInstallerGivesTheInstanceAProviderWithNtlmPreferredToBasic) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    ASSERT_EQ(instance_.installService(std::make_shared<JAuthProviderInstaller>()).getCode(), 2000u);
    const JAuthProviderPtr provider = installed();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->getServiceId(), 402u);
    ASSERT_EQ(provider->getFactoryCreators().size(), 2u);
    EXPECT_EQ(provider->getFactoryCreators()[0]->getScheme(), eAuthNtlm);
    EXPECT_EQ(provider->getFactoryCreators()[1]->getScheme(), eAuthBasic);
    EXPECT_NE(std::dynamic_pointer_cast<JCredentialsStore>(provider->getCredentialsStore()), nullptr);
    ASSERT_NE(provider->getSystemCredentials(), nullptr);
    // The system credentials answer yes even for default keys.
    EXPECT_TRUE(provider->getSystemCredentials()->hasCredentials(JCredentialsKey(), JCredentialsKey()));
    ASSERT_FALSE(log.records().empty());
    // The info message is the first record, logged before anything is built.
    EXPECT_EQ(log.records()[0].message, "Installing Authentication Provider service");

    // A second installation leaves the first provider in place.
    log.clear();
    // The refused installer leaves the earlier provider as the one the instance returns.
    EXPECT_EQ(instance_.installService(std::make_shared<JAuthProviderInstaller>()).getCode(), 2009u);
    EXPECT_EQ(installed(), provider);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, 2);
    EXPECT_EQ(log.records()[0].message, "Authentication Provider service already installed");
    // So does a provider installed by hand.
    EXPECT_EQ(instance_.installService(std::make_shared<JAuthProvider>()).getCode(), 2009u);
    EXPECT_EQ(installed(), provider);
}

TEST(JAuthProviderInstaller, NeedsTheConfigurationOfTheInstance) {
    JInetInstance instance;
    // Without a configuration service the install fails and no provider is left behind.
    EXPECT_EQ(instance.installService(std::make_shared<JAuthProviderInstaller>()).getCode(), 2008u);
    EXPECT_EQ(instance.getService(402), nullptr);
}

TEST_F(JAuthProviderTest, MakesAnAuthenticatorForTheSchemesAndKindsOfItsCreators) {
    ASSERT_EQ(instance_.installService(std::make_shared<JAuthProviderInstaller>()).getCode(), 2000u);
    const JAuthProviderPtr provider = installed();
    const ICredentialsSourcePtr store = provider->getCredentialsStore();
    const struct {
        uint32_t scheme;
        uint32_t kind;
        const char* name;  // null: none
        ICredentialsSourcePtr source;
    } cases[] = {
        {3, 2, "NTLM", store},    {1, 2, "Basic", store},   {3, 3, "NTLM", nullptr},
        {1, 1, nullptr, nullptr}, {3, 1, nullptr, nullptr}, {2, 2, nullptr, nullptr},
        {4, 2, nullptr, nullptr}, {5, 2, nullptr, nullptr}, {0, 2, nullptr, nullptr},
        {3, 0, nullptr, nullptr},
    };
    // Worked through createAuthenticator: schemes 2, 4, 5 and 0 have no creator. Kind 1 and kind 0
    // share no bit with the creators' kind 2. Kind 3 shares bit 2, so it yields NTLM, the
    // preferred creator, but with no source because it is neither 1 nor 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scheme) + "," + std::to_string(c.kind));
        const JAuthFactoryBasePtr authenticator = provider->createAuthenticator(c.scheme, c.kind);
        ASSERT_EQ(authenticator != nullptr, c.name != nullptr);
        if (authenticator != nullptr) {
            EXPECT_STREQ(authenticator->getSchemeName(), c.name);
            // Only kind 2 is given the credentials store.
            EXPECT_EQ(authenticator->getCredentialsSource(), c.source);
            // The provider never sets a status; that is left to the caller.
            EXPECT_EQ(authenticator->getStatus(), 0u);
        }
    }
}

TEST_F(JAuthProviderTest, ItsStoreStartsWithTheCredentialsAnEarlierRunRemembered) {
    {
        // The earlier instance lives only in this scope, so its store is gone before the new one
        // loads.
        JInetInstance earlier;
        ASSERT_EQ(earlier.installService(JTempSettings::config()).getCode(), 2000u);
        ASSERT_EQ(earlier.installService(std::make_shared<JAuthProviderInstaller>()).getCode(), 2000u);
        const auto store =
            std::dynamic_pointer_cast<JAuthProvider>(earlier.getService(402))->getCredentialsStore();
        const auto ui = std::make_shared<JScriptedCredentialsUI>();
        // The scripted prompt answers for NTLM at proxy "proxy : 8080".
        ui->script("NTLM", "proxy : 8080", {2000, "bob", "pw", "EX", true});
        store->setCredentialsUI(ui);
        jscheduler::JScheduler scheduler;
        const auto listener = std::make_shared<JRecordingCredentialsListener>();
        store->acquireCredentials(JCredentialsKey("NTLM", "proxy : 8080"), JCredentialsKey("NTLM", ""),
                                  &scheduler, 60000, listener);
        // Acquisition answers through the scheduler, so it is pumped until the listener has been
        // called once.
        while (listener->count() == 0) {
            scheduler.runOnce(20);
        }
        // The store is shut down before the earlier instance is destroyed.
        store->shutdown();
    }
    ASSERT_EQ(instance_.installService(std::make_shared<JAuthProviderInstaller>()).getCode(), 2000u);
    const auto store = std::dynamic_pointer_cast<JCredentialsStore>(installed()->getCredentialsStore());
    // The new store holds the acquired credentials under both keys: the proxy key, and the realm
    // key with an empty qualifier.
    EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store)),
              (std::vector<std::string>{"NTLM|=bob/pw/EX", "NTLM|proxy : 8080=bob/pw/EX"}));
}

}  // namespace
}  // namespace sockets::jinet
