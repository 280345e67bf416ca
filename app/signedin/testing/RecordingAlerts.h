// Alerts as the signed-in view's tests see them: each answered with its first button and kept, with a
// check that can run at the moment one is shown, and the addresses asked to open. Header-only: for test
// programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/api/AlertPresenter.h"

namespace app::signedin::testing {

class RecordingAlerts : public api::AlertPresenter {
public:
    int runModal(const api::Alert& alert) override {
        if (whenShown) {
            whenShown();
        }
        alerts.push_back(alert);
        return kFirstButton;
    }
    void openURL(const std::string& address) override { opened.push_back(address); }

    std::function<void()> whenShown;  // runs as each alert is shown, before it is kept; may be empty
    std::vector<api::Alert> alerts;   // in order
    std::vector<std::string> opened;  // in order
};

}  // namespace app::signedin::testing
