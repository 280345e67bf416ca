// The widgets of the sign-in view as its controller drives them: a status line, a spinner standing in
// for the page while the program waits, and the "Open Browser Again" button. The program's form is
// GtkWebViewDisplay; tests give a recording one. Main thread only.
#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace app::web {

class WebViewDisplay {
public:
    virtual ~WebViewDisplay() = default;
    // The view's top widget, owned by the display; nullptr when it has none.
    virtual GtkWidget* widget() = 0;
    // Shows the spinning spinner and hides the buttons (true), or the reverse (false).
    virtual void showSpinner(bool spinning) = 0;
    virtual void setStatus(const std::string& text) = 0;
    // Gives "Open Browser Again" the keyboard focus.
    virtual void focusOpenAgain() = 0;
};

}  // namespace app::web
