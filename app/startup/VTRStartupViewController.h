// The start view, the popup's content while nobody is signed in: a short text and the "Sign In" button,
// whose click starts the REST client's sign-in. Owns its GTK view (made on first use, so the logic needs
// no display). Main thread only.
#pragma once

#include <functional>

#include "app/popover/PopoverView.h"

namespace app::startup {

class VTRStartupViewController : public popover::PopoverView {
public:
    // Starts a sign-in: the REST client's asyncSignIn in the program.
    using SignIn = std::function<void()>;
    // The view's size in the popup, in pixels.
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    explicit VTRStartupViewController(SignIn signIn);
    ~VTRStartupViewController() override;
    VTRStartupViewController(const VTRStartupViewController&) = delete;
    VTRStartupViewController& operator=(const VTRStartupViewController&) = delete;

    // "Sign In": the sign-in is asked for; what follows arrives through the REST client.
    void signInClicked();

    // The view, made at the first call; the toolkit must be set up by then.
    GtkWidget* view() override;
    popover::ViewFrame frame() const override { return {0, 0, kWidth, kHeight}; }
    // The "Sign In" button; nullptr before the view is made.
    GtkWidget* signInButton() const { return signInButton_; }

private:
    const SignIn signIn_;                // never empty
    GtkWidget* view_ = nullptr;          // owned reference; none until view() made it
    GtkWidget* signInButton_ = nullptr;  // in view_
};

}  // namespace app::startup
