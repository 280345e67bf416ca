// The application's shell: creates and owns the long-lived objects (the REST client, telemetry, the update
// controller, the loopback receiver of the sign-in) and the popup with its views and windows, starts the
// library once at launch and stops it once at the end. The program calls, in this order: init (no display
// needed, the library not started), loadInterface (after the toolkit is set up), the two launch steps, the
// main loop, then applicationWillTerminate once the loop has ended.
//
// Holds the main loop, the user defaults and the secret store, which must outlive it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/api/VTRErrors.h"
#include "app/core/AuthSettings.h"
#include "app/core/ServiceSettings.h"
#include "app/keychain/VTRKeychain.h"
#include "app/popover/VTRPopoverViewControllersController.h"
#include "app/prefs/VTRAboutDialogWindowController.h"
#include "app/prefs/VTRPreferencesWindowController.h"
#include "app/rest/VTRAPI.h"
#include "app/signedin/VTRSignedInViewController.h"
#include "app/startup/VTRStartupViewController.h"
#include "app/telemetry/VTRTelemetry.h"
#include "app/ui/GtkAlertPresenter.h"
#include "app/update/PackageManagerUpdater.h"
#include "app/update/VTRUpdateController.h"
#include "app/web/LoopbackRedirectReceiver.h"
#include "app/web/VTRWebViewController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mainloop/MainLoop.h"
#include "platform/secrets/SecretStore.h"

namespace app::delegate {

class AppDelegate {
public:
    // The path of the telemetry address on the API host.
    static constexpr char kReportPath[] = "/report/v1";

    // loop runs the application; ending it ends the application.
    AppDelegate(platform::mainloop::MainLoop& loop, platform::defaults::UserDefaults defaults,
                platform::secrets::SecretStore& secrets);
    // Destroys the interface first, then the REST client.
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The service settings, the receiver of the sign-in's return (bound now, its port is part of the OAuth
    // settings), the REST client with its agent adapter, and telemetry ("Logging to: <address>"). False
    // when the receiver could not listen (logged): no sign-in could come back.
    bool init();
    // The alerts, the popup and its views and windows, connected to each other.
    void loadInterface();
    // The update controller.
    void applicationWillFinishLaunching();
    // The nine steps: background update check, the library, the start view, the tray item, the observer,
    // the agent from the keychain, the stored user, the silent sign-in when both are there, the report.
    // Returns once the keychain's read is queued: the steps from the agent on run when it has answered,
    // on the main loop.
    void applicationDidFinishLaunching();
    // Stops the library, then takes the item out of the tray.
    void applicationWillTerminate();

    popover::VTRPopoverViewControllersController& popoverController() { return *popover_; }
    const rest::VTRAPIPtr& api() const { return api_; }
    const std::shared_ptr<telemetry::VTRTelemetry>& telemetry() const { return telemetry_; }
    update::VTRUpdateController* updater() { return updater_.get(); }

private:
    // The launch's steps after the keychain's read: the stored user, the silent sign-in when the keychain
    // holds the authorisation state (authDataAvailable) and the user is stored, the report.
    void restoreUser(bool authDataAvailable);

    platform::mainloop::MainLoop& loop_;  // raw, not owned
    const platform::defaults::UserDefaults defaults_;
    platform::secrets::SecretStore& secrets_;  // raw, not owned

    // Made by init.
    core::ServiceSettings settings_;
    std::unique_ptr<web::LoopbackRedirectReceiver> receiver_;
    std::optional<core::AuthSettings> authSettings_;
    std::unique_ptr<keychain::VTRKeychain> keychain_;
    rest::VTRAPIPtr api_;
    std::shared_ptr<telemetry::VTRTelemetry> telemetry_;

    // Made by loadInterface.
    std::unique_ptr<ui::GtkAlertPresenter> presenter_;
    std::unique_ptr<api::VTRErrors> errors_;
    std::shared_ptr<popover::VTRPopoverViewControllersController> popover_;
    std::unique_ptr<startup::VTRStartupViewController> startup_;
    std::unique_ptr<web::VTRWebViewController> web_;
    std::shared_ptr<signedin::VTRSignedInViewController> signedIn_;
    std::unique_ptr<prefs::VTRAboutDialogWindowController> about_;
    std::unique_ptr<prefs::VTRPreferencesWindowController> preferences_;

    // Made by applicationWillFinishLaunching.
    std::unique_ptr<update::PackageManagerUpdater> packageUpdater_;
    std::unique_ptr<update::VTRUpdateController> updater_;
};

}  // namespace app::delegate
