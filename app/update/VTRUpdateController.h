// Keeps the application up to date through the updater: configures it once when made (the feed override of
// the user defaults, automatic downloads, itself as delegate), starts the background check at launch and the
// check the user asks for in the about window, and answers the updater so that an update is installed at once
// and its relaunch never postponed. Made once before the application finishes launching; holds the updater,
// which must outlive it. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "app/update/Updater.h"
#include "platform/defaults/UserDefaults.h"

namespace app::update {

class VTRUpdateController : public UpdaterDelegate {
public:
    // The feed override in the user defaults: read once, when the controller is made.
    static constexpr char kFeedOverrideKey[] = "PalvoUpdaterFeedURL";

    // init: reads the feed override from defaults and hands it to updater when it is an https address (any
    // other value is ignored with a log line: a writer of the defaults must not point updates at code of
    // its choosing), turns automatic downloads on, becomes the updater's delegate; allowRestart is true.
    VTRUpdateController(Updater& updater, const platform::defaults::UserDefaults& defaults);
    // No longer the updater's delegate.
    ~VTRUpdateController() override;
    VTRUpdateController(const VTRUpdateController&) = delete;
    VTRUpdateController& operator=(const VTRUpdateController&) = delete;

    void checkForUpdatesInBackground();
    // The about window's button: a check with the updater's own windows.
    void checkForUpdates();

    bool allowRestart() const { return allowRestart_; }
    void setAllowRestart(bool allow) { allowRestart_ = allow; }

    // Logs "Found update".
    void updaterDidFindValidUpdate() override;
    // Logs "About to relaunch"; answers the opposite of allowRestart.
    bool updaterShouldPostponeRelaunch() override;
    // Logs "Installed update" and installs at once.
    void updaterWillInstallUpdateOnQuit(std::function<void()> installNow) override;

    // Whether text is an absolute https address with a host, without blanks or control characters.
    static bool isHttpsAddress(const std::string& text);

private:
    // address as the log shows it: without a password it may carry, which has no place in a log.
    static std::string loggedAddress(const std::string& address);

    Updater& updater_;          // raw, not owned
    bool allowRestart_ = true;  // nothing in the application changes it
};

}  // namespace app::update
