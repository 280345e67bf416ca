// Where the application's modal alerts go: the desktop's dialogs in the program, a recorder in tests.
// Called on the main thread only.
#pragma once

#include <string>
#include <vector>

namespace app::api {

struct Alert {
    std::string title;                 // the alert's message text
    std::string text;                  // its informative text
    std::vector<std::string> buttons;  // in order; the first is the default
};

class AlertPresenter {
public:
    // The answer of the first button; the n-th button answers kFirstButton + n - 1.
    static constexpr int kFirstButton = 1000;

    virtual ~AlertPresenter() = default;
    // Shows alert modally and answers the button pressed.
    virtual int runModal(const Alert& alert) = 0;
    // Opens address in the user's browser.
    virtual void openURL(const std::string& address) = 0;
};

}  // namespace app::api
