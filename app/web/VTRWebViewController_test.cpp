/*
 * Drives VTRWebViewController with fakes: a recording agent that ends browsing at any address
 * starting with the receiver's redirect URI, a display that records spinner, status and focus, an
 * alert recorder, and a browser launcher that stores each start so the test decides when and how
 * it ends. A real loopback receiver supplies the redirect URI and port and tells whether a flow is
 * open. The tests cover a finish by redirect, redirects between pages, replaced starts, failing
 * starts and refused addresses, and giving up by Cancel, by the view going and by destruction,
 * each checking that failures and alerts come once.
 */
#include "app/web/VTRWebViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/popover/testing/FakePopoverHost.h"
#include "app/startup/VTRStartupViewController.h"

namespace app::web {
namespace {

constexpr char kSignInAddress[] = "https://api.palvo.example/oauth/v1.1/authorize?client_id=c&state=s";
constexpr char kSignedInPage[] =
    "https://content.palvo.example/builds/calendarintegration/mac/PLV/SignedIn.html";

// The agent: the redirect address ends the browsing; counts the failures.
class RecordingSignInAgent : public SignInAgent {
public:
    explicit RecordingSignInAgent(std::string redirectAddress)
        : redirectAddress_(std::move(redirectAddress)) {}
    bool inspectNavigation(const std::string& address) override {
        inspected->push_back(address);
        // rfind at position 0 is a prefix test: true, meaning go on browsing, unless the address
        // begins with the redirect address.
        return address.rfind(redirectAddress_, 0) != 0;
    }
    void grantAcquisitionFailure() override { ++*failures; }

    // Shared pointers let the fixture keep reading these after the agent has moved into the
    // controller.
    std::shared_ptr<std::vector<std::string>> inspected = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<int> failures = std::make_shared<int>(0);

private:
    std::string redirectAddress_;
};

struct WebDisplayState {
    bool spinning = false;
    std::string status;
    int focused = 0;
};

class RecordingWebDisplay : public WebViewDisplay {
public:
    // The state is shared, so the fixture can read it while the controller owns the display.
    explicit RecordingWebDisplay(std::shared_ptr<WebDisplayState> state) : state_(std::move(state)) {}
    GtkWidget* widget() override { return nullptr; }
    void showSpinner(bool spinning) override { state_->spinning = spinning; }
    void setStatus(const std::string& text) override { state_->status = text; }
    void focusOpenAgain() override { ++state_->focused; }

private:
    std::shared_ptr<WebDisplayState> state_;
};

class WebViewAlertRecorder : public api::AlertPresenter {
public:
    int runModal(const api::Alert& alert) override {
        alerts.push_back(alert);
        // Answers with the first button, so each alert is dismissed at once and only recorded.
        return kFirstButton;
    }
    void openURL(const std::string&) override {}

    std::vector<api::Alert> alerts;
};

// One start of the browser, finished by the test.
struct BrowserStart {
    std::string address;
    platform::browser::UriOpener::Completion done;
};

class VTRWebViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        receiver_ = LoopbackRedirectReceiver::create({});
        ASSERT_NE(nullptr, receiver_);
        // The agent's redirect address is the real receiver's, so the redirects built below match
        // it.
        auto agent = std::make_unique<RecordingSignInAgent>(receiver_->redirectURI());
        inspected_ = agent->inspected;
        failures_ = agent->failures;
        controller_ = std::make_unique<VTRWebViewController>(
            host_, std::move(agent), *receiver_, errors_, settings_,
            [this](const std::string& address, platform::browser::UriOpener::Completion done) {
                // Each done is kept for the test to call later; browserStarts_ decides whether the
                // launch counts as started, so a case can have a browser that never starts.
                starts_.push_back({address, std::move(done)});
                return browserStarts_;
            },
            [this](VTRWebViewController&) { return std::make_unique<RecordingWebDisplay>(display_); });
        // The host shows the popup with this controller as the current view, as during a sign-in.
        host_.visible = true;
        host_.startupController = &startup_;
        host_.startView = &startup_;
        host_.signInController = controller_.get();
        host_.setCurrentPopoverView(controller_.get());
    }

    // The browser's return to the receiver with query.
    std::optional<std::string> redirect(const std::string& query) {
        // The full redirect address, e.g. redirectURI plus "?code=c", as the receiver would pass
        // it on.
        return controller_->redirectReached(receiver_->redirectURI() + query);
    }
    // The current view is the start view.
    bool showsStartView() const { return host_.current == &startup_; }

    const core::ServiceSettings settings_;
    WebViewAlertRecorder presenter_;
    api::VTRErrors errors_{presenter_, "https://account.palvo.example/"};
    startup::VTRStartupViewController startup_{[] {}};
    popover::testing::FakePopoverHost host_;
    std::unique_ptr<LoopbackRedirectReceiver> receiver_;
    std::shared_ptr<WebDisplayState> display_ = std::make_shared<WebDisplayState>();
    std::shared_ptr<std::vector<std::string>> inspected_;
    std::shared_ptr<int> failures_;
    std::vector<BrowserStart> starts_;
    bool browserStarts_ = true;
    // Declared last, so it is destroyed first, while the receiver, host and alerts it refers to
    // still exist.
    std::unique_ptr<VTRWebViewController> controller_;
};

TEST_F(VTRWebViewControllerTest, TheRedirectAddressFinishesTheFlowAndLaterEventsAreIgnored) {
    controller_->loadWebAddress(kSignInAddress);
    ASSERT_EQ(1u, starts_.size());
    EXPECT_EQ(kSignInAddress, starts_[0].address);
    EXPECT_TRUE(display_->spinning);
    EXPECT_FALSE(controller_->oauthFinished());
    EXPECT_TRUE(receiver_->inFlow());

    // Exit status 0: the page counts as loaded, so the spinner stops and Open Again takes focus.
    starts_[0].done(0);
    EXPECT_FALSE(display_->spinning);
    EXPECT_EQ(1, display_->focused);

    // The browser goes on to the signed-in page of the content host, without the code.
    EXPECT_EQ(kSignedInPage, redirect("?code=secret&state=s"));
    EXPECT_EQ(std::vector<std::string>{receiver_->redirectURI() + "?code=secret&state=s"}, *inspected_);
    EXPECT_TRUE(controller_->oauthFinished());
    // The spinner is on again with the signing-in status, and the receiver has no flow.
    EXPECT_TRUE(display_->spinning);
    EXPECT_FALSE(receiver_->inFlow());

    // Every later event is ignored: no second inspection, no new start, the late error only
    // logged, and the view going reports no failure because the flow already finished.
    EXPECT_EQ(std::nullopt, redirect("?code=again"));
    controller_->openBrowserAgainClicked();
    controller_->loadError(api::VTRError{VTRWebViewController::kLoadErrorDomain, -1, "late"});
    controller_->viewDidDisappear();
    EXPECT_EQ(1u, inspected_->size());
    EXPECT_EQ(1u, starts_.size());
    EXPECT_TRUE(display_->spinning);
    EXPECT_EQ(0, *failures_);
    EXPECT_TRUE(presenter_.alerts.empty());
    EXPECT_FALSE(showsStartView());
}

TEST_F(VTRWebViewControllerTest, ARedirectBetweenSignInPagesKeepsTheFlow) {
    controller_->loadWebAddress(kSignInAddress);
    // An address on the receiver's port but not its redirect path: the agent answers true, so
    // browsing goes on.
    const std::string between = "http://127.0.0.1:" + std::to_string(receiver_->port()) + "/favicon.ico";
    EXPECT_EQ(std::nullopt, controller_->redirectReached(between));
    EXPECT_EQ(std::vector<std::string>{between}, *inspected_);
    EXPECT_FALSE(display_->spinning);
    EXPECT_FALSE(controller_->oauthFinished());
    EXPECT_TRUE(receiver_->inFlow());

    EXPECT_EQ(kSignedInPage, redirect("?code=c"));
}

TEST_F(VTRWebViewControllerTest, AStartReplacedByANewerOneIsACancelledLoad) {
    // The log is captured to show that the replaced start writes no load-error line.
    const core::AppLog::Capture log;
    controller_->loadWebAddress(kSignInAddress);
    controller_->openBrowserAgainClicked();
    ASSERT_EQ(2u, starts_.size());
    EXPECT_EQ(kSignInAddress, starts_[1].address);

    // Start 1 ends with status 3 after start 2 has begun. Its number no longer matches, so there
    // is no alert and no failure, and start 2's spinner stays on.
    starts_[0].done(3);
    EXPECT_TRUE(presenter_.alerts.empty());
    EXPECT_EQ(0, *failures_);
    EXPECT_TRUE(display_->spinning);
    EXPECT_FALSE(log.contains("Error from WebFrame"));

    // Only the latest start's success stops the spinner; the flow stays open for the redirect.
    starts_[1].done(0);
    EXPECT_FALSE(display_->spinning);
    EXPECT_FALSE(controller_->oauthFinished());
}

TEST_F(VTRWebViewControllerTest, ABrowserThatCannotShowThePageEndsTheFlowOnce) {
    const struct {
        const char* name;
        std::string address;
        bool starts;  // whether the browser starts at all
        int status;   // its exit status when it does
        int64_t code;
        std::string text;  // the alert's text
    } cases[] = {
        {"exit status 3", kSignInAddress, true, 3, VTRWebViewController::kBrowserNotOpened,
         "The browser could not be opened (exit status 3)."},
        {"signalled", kSignInAddress, true, platform::browser::UriOpener::kSignalled,
         VTRWebViewController::kBrowserNotOpened, "The browser could not be opened (ended by a signal)."},
        {"no opener", kSignInAddress, false, 0, VTRWebViewController::kBrowserNotOpened,
         "The browser could not be opened."},
        {"plain http", "http://api.palvo.example/oauth/v1.1/authorize", true, 0,
         VTRWebViewController::kNotServiceAddress, "The sign-in address is not a page of the service."},
        {"another host", "https://evil.example/oauth/v1.1/authorize", true, 0,
         VTRWebViewController::kNotServiceAddress, "The sign-in address is not a page of the service."},
        {"host as prefix", "https://api.palvo.example.evil.example/authorize", true, 0,
         VTRWebViewController::kNotServiceAddress, "The sign-in address is not a page of the service."},
        {"user part", "https://api.palvo.example@evil.example/", true, 0,
         VTRWebViewController::kNotServiceAddress, "The sign-in address is not a page of the service."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        starts_.clear();
        presenter_.alerts.clear();
        *failures_ = 0;
        // Each case puts this view back, since the previous case switched to the start view.
        host_.setCurrentPopoverView(controller_.get());
        browserStarts_ = c.starts;
        const core::AppLog::Capture log;

        controller_->loadWebAddress(c.address);
        // Refused addresses fail before the launcher is called, so nothing is stored. In the "no
        // opener" case the launcher answers false and the test calls no done.
        const bool sent = c.code != VTRWebViewController::kNotServiceAddress;
        ASSERT_EQ(sent ? 1u : 0u, starts_.size());
        if (sent && c.starts) {
            // Status 3 or kSignalled becomes a load error; status 0 is never used here, since only
            // refused addresses carry it.
            starts_[0].done(c.status);
        }

        EXPECT_EQ(1, *failures_);
        EXPECT_TRUE(showsStartView());
        EXPECT_TRUE(controller_->oauthFinished());
        EXPECT_FALSE(receiver_->inFlow());
        ASSERT_EQ(1u, presenter_.alerts.size());
        EXPECT_EQ("An error occurred.", presenter_.alerts[0].title);
        EXPECT_EQ(c.text, presenter_.alerts[0].text);
        EXPECT_EQ(std::vector<std::string>{"OK"}, presenter_.alerts[0].buttons);
        // The log line carries the domain and the code, e.g. -1 for a browser failure or -1002 for
        // a refused address.
        EXPECT_TRUE(log.contains(std::string("Error from WebFrame: ") +
                                 VTRWebViewController::kLoadErrorDomain + " " + std::to_string(c.code)));

        // A later error of the same flow is only logged.
        controller_->loadError(api::VTRError{VTRWebViewController::kLoadErrorDomain, -1, "again"});
        EXPECT_EQ(1, *failures_);
        EXPECT_EQ(1u, presenter_.alerts.size());
    }
}

TEST_F(VTRWebViewControllerTest, DisappearingGivesUpAnUnfinishedFlowOnce) {
    controller_->loadWebAddress(kSignInAddress);
    starts_[0].done(0);
    // The first disappearance gives up the loaded flow; the second finds it finished and adds
    // nothing.
    controller_->viewDidDisappear();
    EXPECT_EQ(1, *failures_);
    EXPECT_TRUE(controller_->oauthFinished());
    EXPECT_FALSE(receiver_->inFlow());
    controller_->viewDidDisappear();
    EXPECT_EQ(1, *failures_);
    EXPECT_TRUE(presenter_.alerts.empty());

    // A start pending while the view went counts as cancelled.
    controller_->loadWebAddress(kSignInAddress);
    controller_->viewDidDisappear();
    // Start 2 was cancelled by the view going, so status 3 raises no alert. The count of 2 comes
    // from the two give-ups by disappearing, not from this outcome.
    starts_[1].done(3);
    EXPECT_EQ(2, *failures_);
    EXPECT_TRUE(presenter_.alerts.empty());

    // After the finish, only the loading stops.
    controller_->loadWebAddress(kSignInAddress);
    EXPECT_EQ(kSignedInPage, redirect("?code=c"));
    // The flow finished by redirect, so disappearing only moves the start number on.
    controller_->viewDidDisappear();
    EXPECT_EQ(2, *failures_);
}

TEST_F(VTRWebViewControllerTest, ASignInAfterThePopupClosedDuringTheLastOneIsNotGivenUp) {
    controller_->loadWebAddress(kSignInAddress);
    starts_[0].done(0);
    // Closing the popup makes the view go, which gives up the first flow.
    host_.closePopover();
    EXPECT_EQ(1, *failures_);

    // The preferences window's sign-in opens the popup, still on this view, and the library, which has
    // handed the agent the new grant, asks for its code: the switch to this view must not give it up.
    host_.openPopover();
    host_.setCurrentPopoverView(controller_.get());
    controller_->loadWebAddress(kSignInAddress);
    // The count stays 1: the first flow was already given up, so neither the switch nor the new
    // start adds a failure, and its redirect finishes cleanly.
    EXPECT_EQ(1, *failures_);
    EXPECT_EQ(kSignedInPage, redirect("?code=c"));
    EXPECT_EQ(1, *failures_);
}

TEST_F(VTRWebViewControllerTest, CancelGivesUpOnceAndShowsTheStartView) {
    controller_->loadWebAddress(kSignInAddress);
    starts_[0].done(0);
    controller_->cancelClicked();
    // One failure and the start view, but no alert: Cancel is not a load error.
    EXPECT_EQ(1, *failures_);
    EXPECT_TRUE(showsStartView());
    EXPECT_FALSE(receiver_->inFlow());
    EXPECT_TRUE(presenter_.alerts.empty());

    // A new sign-in starts over.
    controller_->loadWebAddress(kSignInAddress);
    // loadWebAddress clears the finished flag and opens a new receiver flow.
    EXPECT_FALSE(controller_->oauthFinished());
    EXPECT_TRUE(receiver_->inFlow());
}

TEST_F(VTRWebViewControllerTest, AStartEndingAfterTheControllerIsGoneIsDropped) {
    controller_->loadWebAddress(kSignInAddress);
    // The pending start's completion is moved out so it can still be called after the controller
    // is destroyed.
    BrowserStart start = std::move(starts_[0]);
    // The host must not keep pointing at the view that is about to be destroyed.
    host_.current = nullptr;
    controller_.reset();
    EXPECT_FALSE(receiver_->inFlow());
    // The weak pointer finds the slot freed, so nothing runs: no alert and no failure.
    start.done(3);
    EXPECT_TRUE(presenter_.alerts.empty());
    EXPECT_EQ(0, *failures_);
}

}  // namespace
}  // namespace app::web
