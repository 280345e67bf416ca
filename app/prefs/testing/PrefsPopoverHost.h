// A popup host for the windows' tests: records what the windows ask of the popup and, like the popup
// controller, lets the preferences window follow every switch of the current and future view. Header-only:
// for test programs. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "app/popover/PopoverHost.h"
#include "app/prefs/PreferencesWindow.h"

namespace app::prefs::testing {

// The start view the host hands out.
class PrefsStartView : public popover::PopoverView {
public:
    GtkWidget* view() override { return nullptr; }
    popover::ViewFrame frame() const override { return {}; }
};

class PrefsPopoverHost : public popover::PopoverHost {
public:
    void setCurrentPopoverView(popover::PopoverView* view) override {
        current = view;
        calls.push_back("setCurrentPopoverView");
    }
    void setCurrentAndFuturePopoverView(popover::PopoverView* view) override {
        current = view;
        future = view;
        calls.push_back(view == &startView ? "setCurrentAndFuturePopoverView start"
                                           : "setCurrentAndFuturePopoverView");
        if (preferences != nullptr) {
            preferences->updateSignedInState();
        }
    }
    popover::PopoverView* getView() override { return current; }
    void openPopover() override {
        visible = true;
        calls.push_back("openPopover");
    }
    void closePopover() override {
        visible = false;
        calls.push_back("closePopover");
    }
    bool isVisible() override { return visible; }
    void showPreferencesWindow() override { calls.push_back("showPreferencesWindow"); }
    void performSignInClick() override { calls.push_back("performSignInClick"); }
    signedin::VTRSignedInViewController* signedInViewController() override { return signedIn; }
    startup::VTRStartupViewController* startupViewController() override { return nullptr; }
    web::VTRWebViewController* oAuthViewController() override { return nullptr; }
    popover::PopoverView* startupView() override { return &startView; }

    PrefsStartView startView;
    PreferencesWindow* preferences = nullptr;  // told at every setCurrentAndFuturePopoverView; not owned
    signedin::VTRSignedInViewController* signedIn = nullptr;  // not owned
    popover::PopoverView* current = nullptr;
    popover::PopoverView* future = nullptr;
    bool visible = false;
    std::vector<std::string> calls;  // in order
};

}  // namespace app::prefs::testing
