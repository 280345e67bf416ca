#include "app/delegate/AppDelegate.h"

#include <utility>

#include "app/core/AppLog.h"
#include "app/core/VantorAuth.h"
#include "app/outlook/VTROutlookObserverThread.h"
#include "app/signedin/DesktopOutlookEventWindow.h"
#include "app/signedin/GtkSignedInView.h"
#include "app/telemetry/InstalledOutlookCopies.h"
#include "app/telemetry/VTRTelemetryConfigurator.h"
#include "app/user/VTRUser.h"
#include "app/web/GtkWebViewDisplay.h"
#include "platform/browser/UriOpener.h"

namespace app::delegate {

AppDelegate::AppDelegate(platform::mainloop::MainLoop& loop, platform::defaults::UserDefaults defaults,
                         platform::secrets::SecretStore& secrets)
    : loop_(loop), defaults_(std::move(defaults)), secrets_(secrets) {}

AppDelegate::~AppDelegate() {
    // The views and windows point at the popup and the REST client: they go first. The REST client
    // holds its observer, the signed-in view, which holds the client: that hold goes before.
    if (api_ != nullptr) {
        api_->setObserver(nullptr);
    }
    preferences_.reset();
    about_.reset();
    signedIn_.reset();
    web_.reset();
    popover_.reset();
    startup_.reset();
}

bool AppDelegate::init() {
    settings_ = core::ServiceSettings::load(defaults_);
    receiver_ = web::LoopbackRedirectReceiver::create(core::AppLog::sink());
    if (receiver_ == nullptr) {
        return false;
    }
    authSettings_.emplace(settings_, receiver_->port());
    keychain_ = std::make_unique<keychain::VTRKeychain>(secrets_);
    api_ = rest::VTRAPI::init(loop_, settings_, *authSettings_, *keychain_, defaults_, nullptr);
    const std::string reportAddress = "https://" + settings_.apiHost() + kReportPath;
    core::AppLog::write("Logging to: %s", reportAddress.c_str());
    telemetry_ = telemetry::VTRTelemetryConfigurator::getConfiguredTelemetryWithUrl(
        reportAddress, defaults_, [folders = settings_.outlookApplicationFolders()] {
            return telemetry::InstalledOutlookCopies::versionsIn(folders);
        });
    api_->setTelemetry(telemetry_);
    return true;
}

void AppDelegate::loadInterface() {
    presenter_ = std::make_unique<ui::GtkAlertPresenter>(platform::browser::UriOpener(core::AppLog::sink()));
    errors_ = std::make_unique<api::VTRErrors>(*presenter_, "https://" + settings_.accountHost() + "/");
    popover_ = std::make_shared<popover::VTRPopoverViewControllersController>(
        settings_, platform::browser::UriOpener(core::AppLog::sink()), [this] {
            // An open alert runs a loop of its own, which would hold the quit up until it is dismissed.
            presenter_->dismissAll();
            loop_.end();
        });
    startup_ = std::make_unique<startup::VTRStartupViewController>([this] { api_->asyncSignIn(); });
    const platform::browser::UriOpener opener(core::AppLog::sink());
    web_ = std::make_unique<web::VTRWebViewController>(
        *popover_, web::SignInAgent::over(api_->httpAgent()), *receiver_, *errors_, settings_,
        [opener](const std::string& address, platform::browser::UriOpener::Completion done) {
            return opener.open(address, std::move(done));
        },
        [](web::VTRWebViewController& web) { return std::make_unique<web::GtkWebViewDisplay>(web); });
    platform::mainloop::MainLoop& loop = loop_;
    signedIn_ = std::make_shared<signedin::VTRSignedInViewController>(
        std::make_unique<signedin::GtkSignedInView>(), *popover_, api_, *errors_, loop_,
        std::make_unique<signedin::DesktopOutlookEventWindow>(loop_),
        [&loop] { return outlook::VTROutlookObserverThread::createThread(loop); }, settings_,
        [this](const std::string& address) { presenter_->openURL(address); });
    about_ = std::make_unique<prefs::VTRAboutDialogWindowController>(
        [this] { return updater_.get(); }, prefs::VTRAboutDialogWindowController::defaultNoticesPath());
    preferences_ =
        std::make_unique<prefs::VTRPreferencesWindowController>(*popover_, [this] { return api_.get(); });
    popover_->connect({startup_.get(), web_.get(), signedIn_.get(), about_.get(), preferences_.get()});
}

void AppDelegate::applicationWillFinishLaunching() {
    packageUpdater_ = std::make_unique<update::PackageManagerUpdater>(*presenter_);
    updater_ = std::make_unique<update::VTRUpdateController>(*packageUpdater_, defaults_);
}

void AppDelegate::applicationDidFinishLaunching() {
    updater_->checkForUpdatesInBackground();
    // A failure is logged there; the application goes on, and its requests then fail unsent.
    (void)core::VantorAuth::initialize(settings_.clientID());
    popover_->setCurrentAndFuturePopoverView(startup_.get());
    popover_->appendStatusIcon();
    api_->setObserver(signedIn_);
    // The keychain answers on the main loop: the start view is served meanwhile, also by a keyring that
    // does not answer until its time-out. The steps after it run once it has.
    api_->initializeWithController(popover_,
                                   [this](bool authDataAvailable) { restoreUser(authDataAvailable); });
}

void AppDelegate::restoreUser(bool authDataAvailable) {
    api_->setVantorUser(user::VTRUser::initFromUserDefaults(defaults_));
    if (authDataAvailable && api_->vantorUser()) {
        telemetry_->setUserInfo(*api_->vantorUser());
        signedIn_->onGetProUser(api_->vantorUser(), std::nullopt, true);
    }
    (void)telemetry_->sendReport();
}

void AppDelegate::applicationWillTerminate() {
    core::VantorAuth::terminate();
    popover_->removeStatusIcon();
}

}  // namespace app::delegate
