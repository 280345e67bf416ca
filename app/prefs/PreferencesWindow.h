// What the popup controller asks of the preferences window besides showing it: refresh everything when it
// is shown, and follow the signed-in state at every switch of the popup's current and future view, also
// while the window is not built or not shown. Main thread only.
#pragma once

#include "app/prefs/AppWindow.h"

namespace app::prefs {

class PreferencesWindow : public AppWindow {
public:
    // The signed-in state, then the start-at-login check box. Sent each time the window is shown.
    virtual void updateUI() = 0;
    // Shows the signed-in line and button of the REST client's current user, or the signed-out ones.
    virtual void updateSignedInState() = 0;
};

}  // namespace app::prefs
