// The updater of this system: the program comes from the system's package manager, which also updates it,
// so the updater fetches, downloads and installs nothing and never calls its delegate. A check the user
// starts says so in an alert. Holds the alert presenter, which must outlive it. Main thread only.
#pragma once

#include "app/api/AlertPresenter.h"
#include "app/update/Updater.h"

namespace app::update {

class PackageManagerUpdater : public Updater {
public:
    static constexpr char kUpdatedByPackageManager[] =
        "Palvo Scheduler is updated through your system's package manager.";

    explicit PackageManagerUpdater(api::AlertPresenter& alerts);

    // Nothing is fetched, downloaded or reported, so the settings change nothing.
    void setFeedURL(const std::string&) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void setDelegate(UpdaterDelegate*) override {}

    // Only logs that the package manager updates the program.
    void checkForUpdatesInBackground() override;
    // Shows kUpdatedByPackageManager with "OK" and returns once the user closed it.
    void checkForUpdates() override;

private:
    api::AlertPresenter& alerts_;  // raw, not owned
};

}  // namespace app::update
