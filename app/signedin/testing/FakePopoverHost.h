// The popup as the signed-in view's tests see it: a record of the views made current (and future), an
// open or closed popup that tells a view made current while open that it appears, and a start view of its
// own. Header-only: for test programs.
#pragma once

#include <vector>

#include "app/popover/PopoverHost.h"
#include "app/signedin/VTRSignedInViewController.h"

namespace app::signedin::testing {

// A view that shows nothing, standing for the start view.
class StandInStartView : public popover::PopoverView {
public:
    GtkWidget* view() override { return nullptr; }
    popover::ViewFrame frame() const override { return {}; }
};

class FakePopoverHost : public popover::PopoverHost {
public:
    void setCurrentPopoverView(popover::PopoverView* view) override {
        currentViews.push_back(view);
        current = view;
        if (visible && view != nullptr) {
            view->viewWillAppear();
        }
    }
    void setCurrentAndFuturePopoverView(popover::PopoverView* view) override {
        futureViews.push_back(view);
        setCurrentPopoverView(view);
    }
    popover::PopoverView* getView() override { return current; }
    void openPopover() override { visible = true; }
    void closePopover() override { visible = false; }
    bool isVisible() override { return visible; }
    void showPreferencesWindow() override { ++preferencesShown; }
    void performSignInClick() override { ++signInClicks; }
    VTRSignedInViewController* signedInViewController() override { return signedIn; }
    startup::VTRStartupViewController* startupViewController() override { return nullptr; }
    web::VTRWebViewController* oAuthViewController() override { return nullptr; }
    popover::PopoverView* startupView() override { return &startView; }

    VTRSignedInViewController* signedIn = nullptr;  // set by the test once made
    StandInStartView startView;
    bool visible = false;
    int preferencesShown = 0;
    int signInClicks = 0;
    popover::PopoverView* current = nullptr;
    std::vector<popover::PopoverView*> currentViews;  // every setCurrentPopoverView, also through the other
    std::vector<popover::PopoverView*> futureViews;   // every setCurrentAndFuturePopoverView
};

}  // namespace app::signedin::testing
