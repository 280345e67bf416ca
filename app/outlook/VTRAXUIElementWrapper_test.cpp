/*
 * Checks that a client built while no accessibility bus is reachable is rebuilt on the next call.
 * With the accessibility address empty and the session bus pointing nowhere, a read fails with
 * kCannotComplete. Once the address names the scripted peer's bus, the same read succeeds and
 * returns the body's role.
 */
#include "app/outlook/VTRAXUIElementWrapper.h"

#include <gtest/gtest.h>

#include "platform/desktop/testing/ScopedVariable.h"
#include "platform/desktop/testing/ScriptedAtspiPeer.h"

namespace app::outlook {
namespace {

using platform::desktop::AxError;
using platform::desktop::AxValue;
using platform::desktop::testing::ScopedVariable;

TEST(VTRAXUIElementWrapperTest, LooksForTheBusAgainUntilItIsThere) {
    platform::desktop::testing::ScriptedAtspiPeer peer;
    ASSERT_TRUE(peer.start()) << peer.bus().output() << peer.peer().output();
    const ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session/bus");
    // Drops any client left installed so the wrapper builds its own from the environment.
    VTRAXUIElementWrapper::setClient(nullptr);
    AxValue value;
    {
        const ScopedVariable accessibility("AT_SPI_BUS_ADDRESS", "");
        EXPECT_EQ(AxError::kCannotComplete,
                  VTRAXUIElementWrapper::CopyAttributeValue(peer.element("body"), "AXRole", value));
    }
    const ScopedVariable accessibility("AT_SPI_BUS_ADDRESS", peer.address());
    EXPECT_EQ(AxError::kSuccess,
              VTRAXUIElementWrapper::CopyAttributeValue(peer.element("body"), "AXRole", value));
    EXPECT_EQ(AxValue(std::string("AXTextArea")), value);
    // Leaves no client behind, so later tests start from an empty state.
    VTRAXUIElementWrapper::setClient(nullptr);
}

}  // namespace
}  // namespace app::outlook
