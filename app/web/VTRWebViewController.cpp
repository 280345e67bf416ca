/*
 * Runs the popup's browser sign-in, one flow at a time. loadWebAddress opens the receiver's flow
 * and starts the browser; the receiver hands each redirect to redirectReached, which asks the
 * agent whether browsing is over. Every way out (the redirect address, a load error, Cancel, the
 * view going) sets oauthFinished_ and ends the receiver's flow, and all but the redirect also
 * report a failure to the agent. The flag turns later redirects, reopenings, browser outcomes and
 * load errors into no-ops beyond a log line until the next loadWebAddress. Browser starts are
 * numbered in launchCount_ so that only the latest start's outcome counts.
 */
#include "app/web/VTRWebViewController.h"

#include <utility>

#include "app/core/AppLog.h"

namespace app::web {

namespace {

constexpr char kOpeningStatus[] = "Opening your browser…";
constexpr char kBrowsingStatus[] = "Sign in on the page your browser shows, then come back here.";
constexpr char kSigningInStatus[] = "Signing in…";

// All of the view's own errors share kLoadErrorDomain; only the code and text differ.
api::VTRError browserError(int64_t code, std::string description) {
    return {VTRWebViewController::kLoadErrorDomain, code, std::move(description)};
}

}  // namespace

// apiOrigin_ is the prefix isServiceAddress checks. signedInPage_ is the content host plus the
// receiver's redirect path, with no query, so the code from the redirect is not carried on to it.
VTRWebViewController::VTRWebViewController(popover::PopoverHost& host, std::unique_ptr<SignInAgent> agent,
                                           LoopbackRedirectReceiver& receiver, api::VTRErrors& errors,
                                           const core::ServiceSettings& settings, BrowserLaunch launch,
                                           const DisplayFactory& makeDisplay)
    : host_(host),
      agent_(std::move(agent)),
      receiver_(receiver),
      errors_(errors),
      apiOrigin_("https://" + settings.apiHost()),
      signedInPage_("https://" + settings.contentHost() + LoopbackRedirectReceiver::kRedirectPath),
      launch_(std::move(launch)),
      display_(makeDisplay(*this)),
      self_(std::make_shared<VTRWebViewController*>(this)) {}

VTRWebViewController::~VTRWebViewController() {
    *self_ = nullptr;
    receiver_.endFlow();
}

void VTRWebViewController::loadWebAddress(const std::string& address) {
    // Clearing the flag reopens a finished controller: every guard on oauthFinished_ lets events
    // through again for the new flow.
    oauthFinished_ = false;
    address_ = address;
    receiver_.beginFlow([this](const std::string& redirect) { return redirectReached(redirect); });
    launchBrowser();
}

std::optional<std::string> VTRWebViewController::redirectReached(const std::string& address) {
    // Once finished, every redirect gets none and reaches no agent, so a repeated redirect's code
    // is never inspected twice.
    if (oauthFinished_) {
        return std::nullopt;
    }
    startSpinner();
    // False from the agent means the redirect address was reached. For example, redirectURI plus
    // "?code=c" finishes the flow and sends the browser to signedInPage_, without the query.
    if (!agent_->inspectNavigation(address)) {
        finishWebFlow();
        return signedInPage_;
    }
    // A redirect between sign-in pages: the spinner started above is stopped again, and none
    // leaves the receiver to answer "not found".
    stopSpinner();
    return std::nullopt;
}

void VTRWebViewController::openBrowserAgainClicked() {
    // Every finish path ends the receiver's flow, so a reopened browser would have no flow to
    // return to.
    if (!oauthFinished_) {
        launchBrowser();
    }
}

void VTRWebViewController::cancelClicked() {
    if (!oauthFinished_) {
        // Finished here, so that the view's going away does not report the same giving up again.
        oauthFinished_ = true;
        receiver_.endFlow();
        agent_->grantAcquisitionFailure();
    }
    // The start view comes back even when the flow was already over.
    host_.setCurrentPopoverView(host_.startupView());
}

void VTRWebViewController::finishWebFlow() {
    oauthFinished_ = true;
    // Later redirects (a reload of the browser's page) find no flow.
    receiver_.endFlow();
    startSpinner();
    // Nothing here stops the spinner. didFinishLoad and redirectReached both return early once
    // finished, so it runs until a new flow's browser start ends.
    display_->setStatus(kSigningInStatus);
}

void VTRWebViewController::loadError(const api::VTRError& error) {
    // Logged before the guard, so even late errors of a finished flow leave a line.
    core::AppLog::write("Error from WebFrame: %s %lld", error.domain.c_str(),
                        static_cast<long long>(error.code));
    if (oauthFinished_) {
        return;
    }
    // Set before the agent call and the view switch, so if the switch calls viewDidDisappear on
    // this view, it finds the flow finished and reports no second failure.
    oauthFinished_ = true;
    receiver_.endFlow();
    agent_->grantAcquisitionFailure();
    host_.setCurrentPopoverView(host_.startupView());
    errors_.showError(&error);
}

void VTRWebViewController::startSpinner() {
    display_->showSpinner(true);
}

void VTRWebViewController::stopSpinner() {
    display_->showSpinner(false);
}

void VTRWebViewController::viewDidDisappear() {
    if (!oauthFinished_) {
        // Given up once: the agent's next failure report would reach the grant of a newer sign-in, which
        // asks for its code while this view is switched away from again.
        oauthFinished_ = true;
        receiver_.endFlow();
        agent_->grantAcquisitionFailure();
    }
    // Stops loading: the pending start's outcome counts as cancelled.
    ++launchCount_;
}

void VTRWebViewController::launchBrowser() {
    // Each start gets a new number: start 1, then a reopen gives start 2, so start 1's outcome
    // arriving later no longer matches launchCount_ and is dropped.
    const uint64_t launch = ++launchCount_;
    startSpinner();
    display_->setStatus(kOpeningStatus);
    // Checked on every start, so a refused address never reaches the browser; loadError then ends
    // the flow.
    if (!isServiceAddress(address_)) {
        loadError(browserError(kNotServiceAddress, "The sign-in address is not a page of the service."));
        return;
    }
    // The callback holds only a weak pointer to the shared slot and does nothing once the slot is
    // freed or set to null by the destructor.
    const std::weak_ptr<VTRWebViewController*> self = self_;
    const bool started = launch_(address_, [self, launch](int status) {
        if (const auto controller = self.lock(); controller && *controller != nullptr) {
            (*controller)->launchEnded(launch, status);
        }
    });
    // By the BrowserLaunch contract, done is heard only when the start succeeded, so a failed
    // start is reported here instead.
    if (!started) {
        loadError(browserError(kBrowserNotOpened, "The browser could not be opened."));
    }
}

void VTRWebViewController::launchEnded(uint64_t launch, int status) {
    if (launch != launchCount_) {
        return;  // a cancelled load
    }
    // Exit status 0 counts as the page loaded. Any other status is a load error whose text names
    // it, for example 3 gives "(exit status 3)".
    if (status == 0) {
        didFinishLoad();
        return;
    }
    loadError(browserError(kBrowserNotOpened, status == platform::browser::UriOpener::kSignalled
                                                  ? "The browser could not be opened (ended by a signal)."
                                                  : "The browser could not be opened (exit status " +
                                                        std::to_string(status) + ")."));
}

void VTRWebViewController::didFinishLoad() {
    // A start that ends after the redirect finished the flow must not stop the spinner or replace
    // the signing-in status.
    if (oauthFinished_) {
        return;
    }
    stopSpinner();
    display_->setStatus(kBrowsingStatus);
    display_->focusOpenAgain();
}

bool VTRWebViewController::isServiceAddress(const std::string& address) const {
    if (address.compare(0, apiOrigin_.size(), apiOrigin_) != 0) {
        return false;
    }
    // The host must end where the origin ends: "https://api.example.com.evil.net" is another host.
    return address.size() == apiOrigin_.size() || address[apiOrigin_.size()] == '/' ||
           address[apiOrigin_.size()] == '?';
}

}  // namespace app::web
