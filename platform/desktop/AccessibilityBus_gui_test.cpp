// The accessibility bus of a desktop session, started on demand by the session bus.
#include "platform/desktop/AccessibilityBus.h"

#include <gtest/gtest.h>

#include "platform/desktop/testing/ScopedVariable.h"

namespace platform::desktop {
namespace {

TEST(AccessibilityBusGuiTest, FindsTheBusAndEnablesToolkits) {
    // The address comes from the bus service, not from the environment.
    const testing::ScopedVariable variable("AT_SPI_BUS_ADDRESS", "");
    const AccessibilityBus bus(nullptr);
    EXPECT_EQ(0u, bus.address().rfind("unix:", 0)) << bus.address();
    EXPECT_TRUE(bus.isUsable());
    EXPECT_TRUE(bus.enableToolkitAccessibility());
}

}  // namespace
}  // namespace platform::desktop
