// What the popup's views and windows ask of the popup: switch the current view (shown now) and the
// future view (shown when the tray opens the popup next), reach the other views, open and close it, show
// the preferences and click the sign-in button. The popup controller implements it; tests use a fake.
// Main thread only.
#pragma once

#include "app/popover/PopoverView.h"

namespace app::signedin {
class VTRSignedInViewController;
}
namespace app::startup {
class VTRStartupViewController;
}
namespace app::web {
class VTRWebViewController;
}

namespace app::popover {

class PopoverHost {
public:
    virtual ~PopoverHost() = default;

    // Makes view the popup's content, sized to its frame; the future view stays.
    virtual void setCurrentPopoverView(PopoverView* view) = 0;
    // Makes view the future view and the current one, then lets the preferences window follow.
    virtual void setCurrentAndFuturePopoverView(PopoverView* view) = 0;
    // The current view; nullptr when none.
    virtual PopoverView* getView() = 0;

    virtual void openPopover() = 0;
    virtual void closePopover() = 0;
    virtual bool isVisible() = 0;
    // Shows the preferences window and refreshes it.
    virtual void showPreferencesWindow() = 0;
    // Clicks the start view's "Sign In" button as a user would, so it sends its action; nothing while
    // that button is not made.
    virtual void performSignInClick() = 0;

    virtual signedin::VTRSignedInViewController* signedInViewController() = 0;
    virtual startup::VTRStartupViewController* startupViewController() = 0;
    virtual web::VTRWebViewController* oAuthViewController() = 0;
    // The start view as the popup shows it: a view that switches to it (a failed sign-in) needs no more
    // of the start view's class than that.
    virtual PopoverView* startupView() = 0;
};

}  // namespace app::popover
