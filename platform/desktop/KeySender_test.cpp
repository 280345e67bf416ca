#include "platform/desktop/KeySender.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/testing/ScopedVariable.h"

namespace platform::desktop {
namespace {

TEST(KeySenderTest, MapsAnsiKeyCodesToKeysyms) {
    const struct {
        int code;
        unsigned long keysym;
    } cases[] = {
        {9, XK_v},
        {34, XK_i},
        {19, XK_2},
        {17, XK_t},
        {45, XK_n},
        {0, XK_a},
        {29, XK_0},
        // Return, Tab and the arrows are no letters or digits; 10 is the ISO section key.
        {36, 0},
        {48, 0},
        {10, 0},
        {-1, 0},
        {127, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code));
        EXPECT_EQ(c.keysym, KeySender::keysymOf(c.code));
    }
}

TEST(KeySenderTest, WithoutADisplayHasNoEventSource) {
    const testing::ScopedVariable display("DISPLAY", "unix:/nonexistent/display:0");
    EXPECT_EQ(KeySendResult::kNoEventSource, KeySender::send(9, KeySender::kCommandFlag));
}

}  // namespace
}  // namespace platform::desktop
