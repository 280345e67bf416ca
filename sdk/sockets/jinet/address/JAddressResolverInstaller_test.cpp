/*
 * Checks that the resolver installer depends on a JInetConfig. Before a config is installed, the
 * installer is refused and no service 408 appears. After it, one JAddressResolver is registered
 * under 408 and handed to the config.
 */
#include "sockets/jinet/address/JAddressResolverInstaller.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"

namespace sockets::jinet {
namespace {

TEST(JAddressResolverInstaller, PutsOneResolverIntoTheConfiguration) {
    JInetInstance instance;
    const auto installer = std::make_shared<JAddressResolverInstaller>();
    EXPECT_EQ(instance.installService(installer).getCode(), 2008u);
    EXPECT_EQ(instance.getService(408), nullptr);

    const auto config = std::make_shared<JInetConfig>();
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    ASSERT_EQ(instance.installService(installer).getCode(), 2000u);
    const IJInetServicePtr resolver = instance.getService(408);
    ASSERT_NE(std::dynamic_pointer_cast<JAddressResolver>(resolver), nullptr);
    EXPECT_EQ(resolver->getServiceId(), 408u);
    EXPECT_EQ(config->getAddressResolver(), resolver);

    // Installing the same installer again gives a different code and keeps the first resolver
    // rather than replacing it.
    EXPECT_EQ(instance.installService(installer).getCode(), 2009u);
    EXPECT_EQ(instance.getService(408), resolver);
}

}  // namespace
}  // namespace sockets::jinet
