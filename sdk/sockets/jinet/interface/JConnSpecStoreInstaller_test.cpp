#include "sockets/jinet/interface/JConnSpecStoreInstaller.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

// Runs in temporary settings. Without a configuration, install fails with 2008 and leaves 404
// empty. With one, it installs a single store that reads and writes the configuration's settings.
// A repeat install returns 2009 and keeps that store.
TEST(JConnSpecStoreInstaller, NeedsTheConfigurationAndInstallsOneStore) {
    testing::JTempSettings settings;
    JInetInstance instance;
    JConnSpecStoreInstaller installer;
    // The installer is not a service itself and reports id 0.
    EXPECT_EQ(installer.getServiceId(), 0u);
    EXPECT_EQ(installer.install(&instance).getCode(), 2008u);
    EXPECT_EQ(instance.getService(404), nullptr);

    const auto config = testing::JTempSettings::config();
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    ASSERT_EQ(installer.install(&instance).getCode(), 2000u);
    const auto store = std::dynamic_pointer_cast<JConnectionSpecStore>(instance.getService(404));
    ASSERT_NE(store, nullptr);
    // The store reads the configuration's settings.
    ConnectionSpec spec;
    spec.type = eConnectionDirect;
    spec.protocol = eProtocolHttp;
    spec.port = 80;
    ASSERT_EQ(store->writeManualSpec(spec).getCode(), 2000u);
    JPersistSpec read;
    // The read succeeds only because the store holds the configuration's persistent context.
    EXPECT_TRUE(store->readManualSpec(eProtocolHttp, read));

    // Refused by the instance, which already has service 404.
    EXPECT_EQ(installer.install(&instance).getCode(), 2009u);
    EXPECT_EQ(instance.getService(404), store);
}

}  // namespace
}  // namespace sockets::jinet
