/*
 * Checks that the installer adds a JInetConfig as service 401 and logs its construction, and that
 * a second install keeps the first configuration and logs nothing.
 */
#include "sockets/jinet/interface/JInetConfigInstaller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"

namespace sockets::jinet {
namespace {

TEST(JInetConfigInstaller, InstallsAConfigurationOnce) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    JInetInstance instance;

    ASSERT_EQ(instance.installService(std::make_shared<JInetConfigInstaller>()).getCode(), 2000u);
    const IJInetServicePtr config = instance.getService(401);
    ASSERT_NE(std::dynamic_pointer_cast<JInetConfig>(config), nullptr);
    // The configuration's construction lines come before the host's installing line, so it is
    // fully made before the host takes it.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "sockets::jinet::JInetConfig::JInetConfig()-IOSPROXY; Creating JInetConfig object.",
                  "void sockets::jinet::JInetConfig::_initSniffers()-IOSPROXY; Creating Safari Sniffers.",
                  "void sockets::jinet::JInetConfig::_initSniffers()-IOSPROXY; Pushing onto sniffer list.",
                  "Installing service JInet Configuration"}));

    // A host with a configuration keeps it, and nothing is made or logged.
    log.clear();
    // The early return also answers 2000, so only the unchanged service and the empty log tell the
    // two runs apart.
    EXPECT_EQ(instance.installService(std::make_shared<JInetConfigInstaller>()).getCode(), 2000u);
    EXPECT_EQ(instance.getService(401), config);
    EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace sockets::jinet
