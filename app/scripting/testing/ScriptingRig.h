// The popup as the scripting commands' tests drive it: a fake popup host with real views of each kind
// the state query knows (the start view, the sign-in view, the signed-in view over fakes of its widgets
// and Outlook), one view of another kind, and the alerts they show. Nothing here needs a display; the
// REST client's library is not started. Header-only: for test programs. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/AlertPresenter.h"
#include "app/api/VTRErrors.h"
#include "app/popover/testing/FakePopoverHost.h"
#include "app/rest/testing/RestRig.h"
#include "app/signedin/VTRSignedInViewController.h"
#include "app/signedin/testing/FakeOutlookEventWindow.h"
#include "app/signedin/testing/FakeSignedInView.h"
#include "app/startup/VTRStartupViewController.h"
#include "app/web/LoopbackRedirectReceiver.h"
#include "app/web/SignInAgent.h"
#include "app/web/VTRWebViewController.h"
#include "app/web/WebViewDisplay.h"

namespace app::scripting::testing {

// Records the alerts; each can run the test's part of the user (closing it) while it is shown.
class ScriptingAlerts : public api::AlertPresenter {
public:
    int runModal(const api::Alert& alert) override {
        alerts.push_back(alert);
        if (whileShown) {
            whileShown();
        }
        return kFirstButton;
    }
    void openURL(const std::string&) override {}

    std::function<void()> whileShown;
    std::vector<api::Alert> alerts;
};

// A sign-in view's agent and display that do nothing: the view is only ever made current here.
class IdleSignInAgent : public web::SignInAgent {
public:
    bool inspectNavigation(const std::string&) override { return true; }
    void grantAcquisitionFailure() override {}
};

class IdleWebDisplay : public web::WebViewDisplay {
public:
    GtkWidget* widget() override { return nullptr; }
    void showSpinner(bool) override {}
    void setStatus(const std::string&) override {}
    void focusOpenAgain() override {}
};

class ScriptingRig {
public:
    // An event from hoursFromNow for one hour.
    static outlook::VTROutlookEventPtr eventAt(int hoursFromNow) {
        const auto now =
            std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
        const auto event = std::make_shared<outlook::VTROutlookEvent>();
        event->setSubject(std::string("Review"));
        event->setStartDateTime(now + std::chrono::hours(hoursFromNow));
        event->setEndDateTime(now + std::chrono::hours(hoursFromNow + 1));
        event->setPlainTextBody(std::string("Agenda"));
        return event;
    }

    ScriptingRig() {
        rest.makeApi();
        const core::ServiceSettings settings = core::ServiceSettings::load(rest.defaults);
        auto view = std::make_unique<signedin::testing::FakeSignedInView>();
        signedInWidgets = view.get();
        auto outlookWindow = std::make_unique<signedin::testing::FakeOutlookEventWindow>();
        outlook = outlookWindow.get();
        signedIn = std::make_unique<signedin::VTRSignedInViewController>(
            std::move(view), host, rest.api, errors, rest.agent.loop, std::move(outlookWindow),
            [] { return outlook::VTROutlookObserverThreadPtr(); }, settings, [](const std::string&) {});
        host.signedIn = signedIn.get();
        // A real start view, as the popup controller's is.
        host.startupController = &startView;
        host.startView = &startView;
        receiver = web::LoopbackRedirectReceiver::create({});
        if (receiver != nullptr) {
            signInView = std::make_unique<web::VTRWebViewController>(
                host, std::make_unique<IdleSignInAgent>(), *receiver, errors, settings,
                [](const std::string&, platform::browser::UriOpener::Completion) { return true; },
                [](web::VTRWebViewController&) { return std::make_unique<IdleWebDisplay>(); });
        }
    }

    // Shows view in the popup (or leaves it current in a closed popup), as the tray would.
    void show(popover::PopoverView* view, bool visible = true) {
        host.current = view;
        host.visible = visible;
    }

    rest::testing::RestRig rest;
    ScriptingAlerts alerts;
    api::VTRErrors errors{alerts, "https://account.palvo.example/"};
    startup::VTRStartupViewController startView{[] {}};
    // Its stand-in start view stands for a view of another kind.
    popover::testing::FakePopoverHost host;
    signedin::testing::FakeSignedInView* signedInWidgets = nullptr;  // owned by signedIn
    signedin::testing::FakeOutlookEventWindow* outlook = nullptr;    // owned by signedIn
    std::unique_ptr<web::LoopbackRedirectReceiver> receiver;         // null when it could not bind
    std::unique_ptr<web::VTRWebViewController> signInView;           // null without a receiver
    std::unique_ptr<signedin::VTRSignedInViewController> signedIn;   // last: goes first
};

}  // namespace app::scripting::testing
