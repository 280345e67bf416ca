// The software-update framework as the application sees it: its one shared updater, configured once at
// start, asked for a background check at launch and for a check the user started, and telling its delegate
// what it found and installs. The program's updater is PackageManagerUpdater; tests use a recording one.
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace app::update {

// What the updater tells the application. The updater calls it on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // An update was found and is valid.
    virtual void updaterDidFindValidUpdate() = 0;
    // Whether to postpone the relaunch that installs an update: true postpones it.
    virtual bool updaterShouldPostponeRelaunch() = 0;
    // An update is to be installed when the application quits; installNow installs it at once.
    virtual void updaterWillInstallUpdateOnQuit(std::function<void()> installNow) = 0;
};

class Updater {
public:
    // Names of the updater's own settings in the user defaults begin with this.
    static constexpr char kSettingsPrefix[] = "PalvoUpdater";

    virtual ~Updater() = default;

    // Replaces the updater's configured feed with address (an https address).
    virtual void setFeedURL(const std::string& address) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool automatic) = 0;
    // delegate: raw, not owned; nullptr for none. It must outlive its time as delegate.
    virtual void setDelegate(UpdaterDelegate* delegate) = 0;

    // A check without windows; what it finds reaches the delegate.
    virtual void checkForUpdatesInBackground() = 0;
    // A check the user started, shown in the updater's own windows.
    virtual void checkForUpdates() = 0;
};

}  // namespace app::update
