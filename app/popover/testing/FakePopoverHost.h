// The popup as the tests of its views and windows see it: switches the current (and future) view as the
// popup controller does, telling the views when they appear and disappear while it is open and letting
// the preferences window follow every switch of the future view; hands out the views the test gives (a
// start view of its own otherwise); records every request. Header-only: for test programs. Main thread
// only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/popover/PopoverHost.h"
#include "app/prefs/PreferencesWindow.h"

namespace app::popover::testing {

// A view that shows nothing, standing for the start view.
class StandInStartView : public PopoverView {
public:
    GtkWidget* view() override { return nullptr; }
    ViewFrame frame() const override { return {}; }
};

class FakePopoverHost : public PopoverHost {
public:
    FakePopoverHost() = default;
    FakePopoverHost(const FakePopoverHost&) = delete;
    FakePopoverHost& operator=(const FakePopoverHost&) = delete;

    void setCurrentPopoverView(PopoverView* view) override {
        calls.push_back("setCurrentPopoverView");
        switchTo(view);
    }
    void setCurrentAndFuturePopoverView(PopoverView* view) override {
        calls.push_back(view == startupView() ? "setCurrentAndFuturePopoverView start"
                                              : "setCurrentAndFuturePopoverView");
        future = view;
        futureViews.push_back(view);
        switchTo(view);
        if (preferences != nullptr) {
            preferences->updateSignedInState();
        }
    }
    PopoverView* getView() override { return current; }
    void openPopover() override {
        calls.push_back("openPopover");
        if (!visible && current != nullptr) {
            current->viewWillAppear();
        }
        visible = true;
    }
    void closePopover() override {
        calls.push_back("closePopover");
        if (visible && current != nullptr) {
            current->viewDidDisappear();
        }
        visible = false;
    }
    bool isVisible() override { return visible; }
    void showPreferencesWindow() override { calls.push_back("showPreferencesWindow"); }
    void performSignInClick() override { calls.push_back("performSignInClick"); }
    signedin::VTRSignedInViewController* signedInViewController() override { return signedIn; }
    startup::VTRStartupViewController* startupViewController() override { return startupController; }
    web::VTRWebViewController* oAuthViewController() override { return signInController; }
    PopoverView* startupView() override { return startView != nullptr ? startView : &standInStart; }

    // How many times the request named call came.
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    // The views handed out, none owned; null for none (the stand-in for the start view).
    signedin::VTRSignedInViewController* signedIn = nullptr;
    startup::VTRStartupViewController* startupController = nullptr;
    PopoverView* startView = nullptr;
    web::VTRWebViewController* signInController = nullptr;
    StandInStartView standInStart;
    prefs::PreferencesWindow* preferences = nullptr;  // told at every future view; not owned

    bool visible = false;
    PopoverView* current = nullptr;
    PopoverView* future = nullptr;
    std::vector<PopoverView*> currentViews;  // every view made current, also with the future one
    std::vector<PopoverView*> futureViews;   // every view made the future one
    std::vector<std::string> calls;          // the requests' names in order

private:
    // As the popup: while open, the view shown disappears and the new one appears, also the same view.
    void switchTo(PopoverView* view) {
        if (visible && current != nullptr) {
            current->viewDidDisappear();
        }
        current = view;
        currentViews.push_back(view);
        if (visible && current != nullptr) {
            current->viewWillAppear();
        }
    }
};

}  // namespace app::popover::testing
