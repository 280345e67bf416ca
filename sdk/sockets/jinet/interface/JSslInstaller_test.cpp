/*
 * Tests the installer through a JInetInstance with the log captured. Installing twice loads the
 * certificates and logs "Installing service SSL factory" once, keeps the same factory and exposes
 * it through the configuration. Without an installed configuration, installation fails with 2008
 * and leaves service 122 empty.
 */
#include "sockets/jinet/interface/JSslInstaller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JSslConnectorFactory.h"

namespace sockets::jinet {
namespace {

class JSslInstallerTest : public ::testing::Test {
protected:
    // The log is attached before each test body, so every message from installation is counted.
    void SetUp() override {
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        ASSERT_TRUE(log_.attach());
    }

    // Counts exact matches only, so a message with extra text does not count.
    size_t logged(const std::string& message) const {
        const std::vector<std::string> messages = log_.messages();
        return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
    }

    QDLogCapture log_;
};

TEST_F(JSslInstallerTest, InstalledTwiceLoadsTheCertificatesAndMakesOneFactory) {
    JInetInstance instance;
    const auto config = std::make_shared<JInetConfig>();
    // The configuration goes in first, and the installed factory must then be what
    // getSslConnectorFactory returns.
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);

    ASSERT_EQ(instance.installService(std::make_shared<JSslInstaller>()).getCode(), 2000u);
    const IJInetServicePtr factory = instance.getService(122);
    ASSERT_NE(std::dynamic_pointer_cast<JSslConnectorFactory>(factory), nullptr);
    EXPECT_EQ(config->getSslConnectorFactory(), factory);
    EXPECT_FALSE(config->hasFakeSslConnectorFactory());

    // The second install still answers 2000 but logs neither "Installing" nor "already installed",
    // because the early return in install skips installService.
    ASSERT_EQ(instance.installService(std::make_shared<JSslInstaller>()).getCode(), 2000u);
    EXPECT_EQ(instance.getService(122), factory);
    EXPECT_EQ(logged("AbstractCertificateLoader::_load: loaded live certificates"), 1u);
    EXPECT_EQ(logged("Installing service SSL factory"), 1u);
    EXPECT_EQ(logged("Service SSL factory already installed"), 0u);
}

TEST_F(JSslInstallerTest, WithoutAConfigurationNothingIsInstalled) {
    JInetInstance instance;
    const QDResult installed = instance.installService(std::make_shared<JSslInstaller>());
    EXPECT_EQ(installed.getCode(), 2008u) << installed.getText();
    EXPECT_EQ(instance.getService(122), nullptr);
    // The failure is logged once by the instance, with the service name.
    EXPECT_EQ(logged("Failed to install service SSL factory"), 1u);
}

}  // namespace
}  // namespace sockets::jinet
