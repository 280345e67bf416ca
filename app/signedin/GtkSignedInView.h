// The signed-in view's widgets on the desktop: the teaser picture with its "Close" button, the note
// label, the create button (one GtkToggleButton whose active state is the progress mark; a click's own
// toggle is undone before the listener hears of it), the spinner and the link to the feature page. Every
// control's accessible name is its visible text. Holds a reference to each of its widgets; the popup
// packs the top one into its window. Main thread only, after the toolkit is set up.
#pragma once

#include <string>

#include "app/signedin/SignedInView.h"

typedef struct _GtkWidget GtkWidget;

namespace app::signedin {

class GtkSignedInView : public SignedInView {
public:
    // The view's size with its teaser, in pixels; the teaser picture is 300 x 105.
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 300;
    static constexpr char kCloseTitle[] = "Close";
    // The widgets' names, by which styles and tests find them.
    static constexpr char kTeaserName[] = "teaser";
    static constexpr char kCloseName[] = "teaser-close";
    static constexpr char kLabelName[] = "note";
    static constexpr char kButtonName[] = "create-meeting";
    static constexpr char kSpinnerName[] = "progress";
    static constexpr char kLinkName[] = "feature-link";
    static constexpr char kFeatureLinkTitle[] = "Quick one-click meetings";

    GtkSignedInView();
    // Drops the references to its widgets; the listener hears nothing more.
    ~GtkSignedInView() override;
    GtkSignedInView(const GtkSignedInView&) = delete;
    GtkSignedInView& operator=(const GtkSignedInView&) = delete;

    void setListener(SignedInViewListener* listener) override;
    GtkWidget* widget() override;

    std::string buttonTitle() const override;
    void setButtonTitle(const std::string& title) override;
    bool isButtonEnabled() const override;
    void setButtonEnabled(bool enabled) override;
    bool buttonState() const override;
    void setButtonState(bool on) override;
    void performClick() override;

    void setLabelText(const std::string& text) override;
    void setLabelHidden(bool hidden) override;
    void setProgressShown(bool shown) override;
    void hideTeaser() override;

    popover::ViewFrame frame() const override;
    void setFrame(const popover::ViewFrame& frame) override;

private:
    static void onButtonClicked(GtkWidget* button, GtkSignedInView* self);
    static void onCloseClicked(GtkWidget* button, GtkSignedInView* self);
    static int onActivateLink(GtkWidget* link, GtkSignedInView* self);
    // Sets the button's active state without the listener hearing a click.
    void setActiveQuietly(bool on);

    // One reference held to each, so that a window destroyed before this view leaves them valid.
    GtkWidget* root_;     // the top widget
    GtkWidget* teaser_;   // the picture with its close button
    GtkWidget* close_;    // the teaser's close button
    GtkWidget* label_;    // the note
    GtkWidget* button_;   // the create button
    GtkWidget* spinner_;  // shown while creating
    GtkWidget* link_;     // the feature page
    popover::ViewFrame frame_{0, 0, kWidth, kHeight};
    SignedInViewListener* listener_ = nullptr;  // raw, not owned; nullptr for none
    bool settingState_ = false;                 // the button's clicks are this view's own while set
};

}  // namespace app::signedin
