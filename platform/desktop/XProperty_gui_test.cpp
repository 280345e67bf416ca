// 32-bit properties on a window of the test's own display, values with the top bit set among them.
#include "platform/desktop/XProperty.h"

#include <X11/Xatom.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/XDisplay.h"

namespace platform::desktop {
namespace {

using ::testing::ElementsAreArray;

TEST(XPropertyGuiTest, ThirtyTwoBitItemsKeepTheirBits) {
    const DisplayPtr display = openDisplay();
    ASSERT_NE(nullptr, display);
    Display* x = display.get();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(x, "QD_PROPERTY_TEST", False);
    const struct {
        const char* name;
        Atom type;
        std::vector<uint32_t> items;
    } cases[] = {
        {"a workspace number of every workspace among others",
         XA_CARDINAL,
         {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}},
        // The display's clock, in milliseconds, passes the top bit after 24.8 days.
        {"a time stamp with the top bit set", XA_INTEGER, {0x80000001}},
        {"a counter at its largest", XA_CARDINAL, {0xFFFFFFFE, 0xFFFFFFFF}},
        {"no items", XA_CARDINAL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XProperty::write32(x, window, property, c.type, c.items);
        EXPECT_THAT(XProperty::read32(x, window, property, c.type), ElementsAreArray(c.items));
        // Another type reads as none.
        EXPECT_TRUE(XProperty::read32(x, window, property, XA_WINDOW).empty());
    }

    // Written by another client as Xlib takes them, longs: -1 is the 32 bits of every workspace.
    const long everyWorkspace = -1;
    XChangeProperty(x, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyWorkspace), 1);
    EXPECT_THAT(XProperty::read32(x, window, property, XA_CARDINAL),
                ElementsAreArray({uint32_t{0xFFFFFFFF}}));

    // A text is no 32-bit property.
    XChangeProperty(x, window, property, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("abcd"), 4);
    EXPECT_TRUE(XProperty::read32(x, window, property, XA_CARDINAL).empty());
    EXPECT_EQ("abcd", XProperty::readText(x, window, property, XA_CARDINAL));
    XDestroyWindow(x, window);
}

}  // namespace
}  // namespace platform::desktop
