// What the signed-in view's controller asks of its widgets: the one create button (its title, enabled
// flag and on/off state, the state being the progress mark), the note label, the spinner, the teaser and
// the view's frame. The desktop's widgets in the program (GtkSignedInView), a fake in tests. The view
// reports the user's actions to its listener, which must outlive it. Main thread only.
#pragma once

#include <string>

#include "app/popover/PopoverView.h"

namespace app::signedin {

// Receives the view's actions.
class SignedInViewListener {
public:
    virtual ~SignedInViewListener() = default;

    // The create button was clicked; its state is what it was before the click.
    virtual void CreateMeetingClicked() = 0;
    // The teaser's close control was clicked; sender describes the control for the log.
    virtual void CloseImageClicked(const std::string& sender) = 0;
    // The feature-page link was clicked.
    virtual void GetPluginClicked() = 0;
};

class SignedInView {
public:
    virtual ~SignedInView() = default;

    // The listener of the user's actions; nullptr for none.
    virtual void setListener(SignedInViewListener* listener) = 0;
    // The view's widget; nullptr when it has none.
    virtual GtkWidget* widget() = 0;

    virtual std::string buttonTitle() const = 0;
    virtual void setButtonTitle(const std::string& title) = 0;
    virtual bool isButtonEnabled() const = 0;
    virtual void setButtonEnabled(bool enabled) = 0;
    // On (true) while a meeting is being created.
    virtual bool buttonState() const = 0;
    virtual void setButtonState(bool on) = 0;
    // Clicks the button as a user would: its action runs when it is enabled; nothing otherwise.
    virtual void performClick() = 0;

    virtual void setLabelText(const std::string& text) = 0;
    virtual void setLabelHidden(bool hidden) = 0;
    // Shows the spinner turning, or hides it stopped.
    virtual void setProgressShown(bool shown) = 0;
    virtual void hideTeaser() = 0;

    // The view's place and size in the popup.
    virtual popover::ViewFrame frame() const = 0;
    virtual void setFrame(const popover::ViewFrame& frame) = 0;
};

}  // namespace app::signedin
