#include "sockets/jinet/interface/JConnSpecMonitorInstaller.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/testing/JRecordingConnSpecMonitor.h"

namespace sockets::jinet {
namespace {

// Installs a configuration and a store, then the monitor host over them. Installing a monitor
// service lets stored specs reach it. A second install is refused and leaves the first host in
// place and still listening.
TEST(JConnSpecMonitorInstaller, InstallsAHostOverTheStoreAndProvider) {
    JInetInstance instance;
    JConnSpecMonitorInstaller installer;
    ASSERT_EQ(instance.installService(std::make_shared<JInetConfig>()).getCode(), 2000u);
    const auto store = std::make_shared<JConnectionSpecStore>();
    // The store is installed directly, without its installer.
    ASSERT_EQ(instance.installService(store).getCode(), 2000u);
    ASSERT_EQ(installer.install(&instance).getCode(), 2000u);
    const IJInetServicePtr host = instance.getService(405);
    ASSERT_NE(std::dynamic_pointer_cast<JConnSpecMonitorHost>(host), nullptr);
    const auto monitor = std::make_shared<testing::JRecordingConnSpecMonitor>();
    // Installing the monitor is what hands it to the monitor host.
    ASSERT_EQ(instance.installService(monitor).getCode(), 2000u);

    // A second run keeps the installed host listening.
    EXPECT_EQ(installer.install(&instance).getCode(), 2009u);
    EXPECT_EQ(instance.getService(405), host);
    auto spec = std::make_shared<JConnectionSpec>();
    spec->protocol = eProtocolHttp;
    store->storeSpec(spec);
    // Exactly one notice, from the host that is still installed.
    EXPECT_EQ(monitor->notices().size(), 1u);
}

// With neither store nor provider the host is still installed; it simply has nothing to listen to.
TEST(JConnSpecMonitorInstaller, InstallsAHostWithoutAStore) {
    JInetInstance instance;
    ASSERT_EQ(JConnSpecMonitorInstaller().install(&instance).getCode(), 2000u);
    EXPECT_NE(instance.getService(405), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
