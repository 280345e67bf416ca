// The application's modal alerts as the desktop's message dialogs: the title as primary text, the text as
// secondary text, the caution icon (the warning sign with the application icon over its lower right quarter)
// as image, the buttons in order with the first as default. Addresses open through the desktop's opener.
// Owns its opener; main thread only, after the toolkit is set up.
#pragma once

#include <string>
#include <vector>

#include "app/api/AlertPresenter.h"
#include "platform/browser/UriOpener.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GtkWidget GtkWidget;

namespace app::ui {

class GtkAlertPresenter : public api::AlertPresenter {
public:
    // The least width of an alert window, in pixels.
    static constexpr int kMinimumWidth = 320;
    // The size of the caution icon, and of the icon as an alert shows it, in pixels.
    static constexpr int kCautionIconSize = 512;
    static constexpr int kShownIconSize = 64;

    explicit GtkAlertPresenter(platform::browser::UriOpener opener);

    // Runs the dialog until a button is pressed; closing the window without one, or another program
    // destroying it, answers kFirstButton, as the default button would. Once dismissAll has run, answers
    // kFirstButton at once and shows nothing.
    int runModal(const api::Alert& alert) override;
    void openURL(const std::string& address) override;

    // The program quits: every alert running is closed as its window's close would, so that no modal loop
    // holds the quit up, and no alert is shown any more.
    void dismissAll();

    // A 512 x 512 picture: the icon theme's "dialog-warning" over the whole area, then "plv-icon" over the
    // lower right quarter, both drawn over at full opacity; an icon the theme lacks is left out with a log
    // line. Made at the first call and kept for the life of the process; never null, not to be released.
    static cairo_surface_t* cautionIconWithAppIcon();

private:
    // The alert's dialog, shown.
    static GtkWidget* makeDialog(const api::Alert& alert);

    platform::browser::UriOpener opener_;
    std::vector<GtkWidget*> running_;  // the dialogs in runModal and not destroyed, the innermost last; not
                                       // owned here
    bool dismissed_ = false;           // set by dismissAll
};

}  // namespace app::ui
