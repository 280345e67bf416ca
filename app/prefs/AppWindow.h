// A window that the popup's menu opens (About, Preferences). The popup controller holds it and only asks it
// to show itself; the window controller owns its GTK window, made the first time it is shown. Main thread
// only.
#pragma once

namespace app::prefs {

class AppWindow {
public:
    virtual ~AppWindow() = default;

    // Builds the window at the first call, then shows it and brings it to the front. Showing a window that
    // is already shown only raises it.
    virtual void showWindow() = 0;
};

}  // namespace app::prefs
