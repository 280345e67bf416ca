// The signed-in view's widgets as plain values, for tests of its controller: the last title, enabled
// flag, state, label, spinner, teaser and frame set, and a click that runs the listener as the button
// would. Header-only: for test programs.
#pragma once

#include <string>

#include "app/signedin/SignedInView.h"

namespace app::signedin::testing {

class FakeSignedInView : public SignedInView {
public:
    // The frame of the view with its teaser, as the desktop's view starts.
    static constexpr popover::ViewFrame kInitialFrame{0, 0, 300, 300};

    void setListener(SignedInViewListener* listener) override { listener_ = listener; }
    GtkWidget* widget() override { return nullptr; }

    std::string buttonTitle() const override { return title; }
    void setButtonTitle(const std::string& text) override { title = text; }
    bool isButtonEnabled() const override { return enabled; }
    void setButtonEnabled(bool on) override { enabled = on; }
    bool buttonState() const override { return state; }
    void setButtonState(bool on) override { state = on; }
    void performClick() override {
        if (enabled && listener_ != nullptr) {
            listener_->CreateMeetingClicked();
        }
    }

    void setLabelText(const std::string& text) override { label = text; }
    void setLabelHidden(bool hidden) override { labelHidden = hidden; }
    void setProgressShown(bool shown) override { progressShown = shown; }
    void hideTeaser() override { teaserShown = false; }

    popover::ViewFrame frame() const override { return viewFrame; }
    void setFrame(const popover::ViewFrame& frame) override { viewFrame = frame; }

    SignedInViewListener* listener() const { return listener_; }

    std::string title;
    bool enabled = true;
    bool state = false;
    std::string label;
    bool labelHidden = false;
    bool progressShown = false;
    bool teaserShown = true;
    popover::ViewFrame viewFrame = kInitialFrame;

private:
    SignedInViewListener* listener_ = nullptr;  // raw, not owned
};

}  // namespace app::signedin::testing
