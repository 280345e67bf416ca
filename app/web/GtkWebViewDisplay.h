// The sign-in view's GTK widgets: the heading "Continue in your browser", a status line, a spinner, and
// the buttons "Open Browser Again" and "Cancel", whose clicks go to the controller. Owns its widget tree
// (destroyed with it); the controller must outlive it. Main thread only, after the toolkit is set up.
#pragma once

#include <gtk/gtk.h>

#include "app/web/VTRWebViewController.h"
#include "app/web/WebViewDisplay.h"

namespace app::web {

class GtkWebViewDisplay : public WebViewDisplay {
public:
    explicit GtkWebViewDisplay(VTRWebViewController& controller);
    ~GtkWebViewDisplay() override;
    GtkWebViewDisplay(const GtkWebViewDisplay&) = delete;
    GtkWebViewDisplay& operator=(const GtkWebViewDisplay&) = delete;

    GtkWidget* widget() override { return box_; }
    void showSpinner(bool spinning) override;
    void setStatus(const std::string& text) override;
    void focusOpenAgain() override;

private:
    static void onOpenAgain(GtkButton* button, gpointer controller);
    static void onCancel(GtkButton* button, gpointer controller);

    GtkWidget* box_;        // owned reference to the view's top widget
    GtkWidget* status_;     // in box_
    GtkWidget* spinner_;    // in box_
    GtkWidget* openAgain_;  // in box_
};

}  // namespace app::web
