#include "app/update/PackageManagerUpdater.h"

#include "app/core/AppLog.h"

namespace app::update {

PackageManagerUpdater::PackageManagerUpdater(api::AlertPresenter& alerts) : alerts_(alerts) {}

void PackageManagerUpdater::checkForUpdatesInBackground() {
    core::AppLog::write("Update check: %s", kUpdatedByPackageManager);
}

void PackageManagerUpdater::checkForUpdates() {
    alerts_.runModal({kUpdatedByPackageManager, "", {"OK"}});
}

}  // namespace app::update
