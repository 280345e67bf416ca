// The sign-in view: while the library runs the authorisation-code flow it sends the user to the service's
// sign-in pages in the system browser and reports the browser's return to the loopback receiver to the
// agent. The receiver's redirects stand for the page's server redirects, the browser's start for the
// page's load and a failed start for a load error; a start replaced by a newer one is a cancelled load.
//
// Made by the program once, with the popup host, the agent, the receiver, the alerts and the browser
// start, which all must outlive it; owns its display. Main thread only; an outcome of the browser start
// arriving after the controller is gone is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/VTRError.h"
#include "app/api/VTRErrors.h"
#include "app/core/ServiceSettings.h"
#include "app/popover/PopoverHost.h"
#include "app/popover/PopoverView.h"
#include "app/web/LoopbackRedirectReceiver.h"
#include "app/web/SignInAgent.h"
#include "app/web/WebViewDisplay.h"
#include "platform/browser/UriOpener.h"

namespace app::web {

class VTRWebViewController : public popover::PopoverView {
public:
    // Hands address to the system browser; false when the browser could not be started, otherwise done
    // hears the starter's exit status later, on the main thread. UriOpener::open in the program.
    using BrowserLaunch =
        std::function<bool(const std::string& address, platform::browser::UriOpener::Completion done)>;
    // Makes the view's display for the controller, which the display may call back.
    using DisplayFactory = std::function<std::unique_ptr<WebViewDisplay>(VTRWebViewController&)>;

    // The domain of the view's load errors; their codes are negative, as the usual loading errors are.
    static constexpr char kLoadErrorDomain[] = "com.harlow.PalvoScheduler.BrowserErrorDomain";
    static constexpr int64_t kCancelledLoad = -999;       // a start replaced by a newer one
    static constexpr int64_t kBrowserNotOpened = -1;      // the browser did not start or failed
    static constexpr int64_t kNotServiceAddress = -1002;  // the address is not the service's https page
    // The view's size in the popup, in pixels.
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 220;

    VTRWebViewController(popover::PopoverHost& host, std::unique_ptr<SignInAgent> agent,
                         LoopbackRedirectReceiver& receiver, api::VTRErrors& errors,
                         const core::ServiceSettings& settings, BrowserLaunch launch,
                         const DisplayFactory& makeDisplay);
    ~VTRWebViewController() override;
    VTRWebViewController(const VTRWebViewController&) = delete;
    VTRWebViewController& operator=(const VTRWebViewController&) = delete;

    // Starts a flow for the sign-in address: not finished, spinner, the receiver's flow begun and the
    // address sent to the browser. Only an https address on the service's API host is sent; any other is
    // a load error.
    void loadWebAddress(const std::string& address);
    // A redirect reached the receiver during the flow (its full address): the spinner, then the agent's
    // inspectNavigation. At the redirect address the flow finishes and the browser is sent on to the
    // content host's signed-in page, without the query; otherwise the spinner stops and the browser gets
    // a "not found" page (none).
    std::optional<std::string> redirectReached(const std::string& address);
    // "Open Browser Again": starts the browser with the flow's address once more; nothing once finished.
    void openBrowserAgainClicked();
    // "Cancel": an unfinished flow is given up (once), then the start view comes back.
    void cancelClicked();

    // The flow ended: the library has the code, or the flow failed. Then the spinner stays up.
    void finishWebFlow();
    // A load error: its log line; in an unfinished flow also the end of the flow, the agent's failure,
    // the start view and one alert.
    void loadError(const api::VTRError& error);
    void startSpinner();
    void stopSpinner();

    bool oauthFinished() const { return oauthFinished_; }

    GtkWidget* view() override { return display_->widget(); }
    popover::ViewFrame frame() const override { return {0, 0, kWidth, kHeight}; }
    // The view went: an unfinished flow reports the user's giving up and ends, and the receiver drops
    // it; a pending browser start is cancelled.
    void viewDidDisappear() override;

private:
    void launchBrowser();
    // The browser start numbered launch ended with status.
    void launchEnded(uint64_t launch, int status);
    // The page "loaded": the browser shows the sign-in.
    void didFinishLoad();
    bool isServiceAddress(const std::string& address) const;

    popover::PopoverHost& host_;                   // raw, not owned
    const std::unique_ptr<SignInAgent> agent_;     // never null
    LoopbackRedirectReceiver& receiver_;           // raw, not owned
    api::VTRErrors& errors_;                       // raw, not owned
    const std::string apiOrigin_;                  // "https://<API host>"
    const std::string signedInPage_;               // the content host's signed-in page
    const BrowserLaunch launch_;                   // never empty
    std::unique_ptr<WebViewDisplay> display_;      // never null
    std::string address_;                          // the flow's sign-in address; empty before the first
    bool oauthFinished_ = true;                    // no flow runs before the first address
    uint64_t launchCount_ = 0;                     // number of the latest browser start (0: none)
    std::shared_ptr<VTRWebViewController*> self_;  // the outcome's way back; reset when gone
};

}  // namespace app::web
