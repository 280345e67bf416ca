// The withdrawn windows of the test's own display: top-level windows of a client that nobody shows.
#include "platform/desktop/WindowList.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/desktop/XDisplay.h"

namespace platform::desktop {
namespace {

// Makes four top-level windows, one for each mix of popup and mapped, and checks that only the
// unmapped non-popup one is listed, with its title and kNotViewable.
TEST(WindowListGuiTest, WithdrawnWindowsAreUnmappedTopLevelsThatAreNoPopups) {
    const DisplayPtr display = openDisplay();
    ASSERT_NE(nullptr, display);
    Display* x = display.get();
    const struct {
        const char* title;
        bool overrideRedirect;  // a popup, which no window manager manages
        bool mapped;
        bool withdrawn;
    } cases[] = {
        {"Never shown", false, false, true},
        {"Shown", false, true, false},
        // A hidden menu or tooltip of the client's is no window put away.
        {"Hidden popup", true, false, false},
        {"Shown popup", true, true, false},
    };
    std::vector<Window> made;
    for (const auto& c : cases) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = c.overrideRedirect ? True : False;
        const Window window = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        // XStoreName sets WM_NAME, which describe falls back to when _NET_WM_NAME is unset, so the
        // title check can read it back.
        XStoreName(x, window, c.title);
        if (c.mapped) {
            XMapWindow(x, window);
        }
        made.push_back(window);
    }
    // XSync makes the server hold every window before WindowList reads them over its own, separate
    // connection.
    XSync(x, False);
    // An empty log, which WindowList tests before each log line.
    const std::vector<WindowInfo> withdrawn = WindowList({}).withdrawnWindows();
    for (size_t n = 0; n < made.size(); ++n) {
        SCOPED_TRACE(cases[n].title);
        const auto found = std::find_if(withdrawn.begin(), withdrawn.end(),
                                        [&](const WindowInfo& window) { return window.id == made[n]; });
        // ASSERT rather than EXPECT, so found is dereferenced below only when it was found.
        ASSERT_EQ(cases[n].withdrawn, found != withdrawn.end());
        if (cases[n].withdrawn) {
            EXPECT_EQ(cases[n].title, found->title);
            EXPECT_EQ(WindowInfo::State::kNotViewable, found->state);
        }
    }
    for (const Window window : made) {
        XDestroyWindow(x, window);
    }
}

}  // namespace
}  // namespace platform::desktop
