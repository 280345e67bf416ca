// Builds the application's one VTRTelemetry at start: the machine's and the installation's facts, and the
// start events queued. The installation identifier lives in the user defaults under "installationId".
// The installed copies of Outlook come through a seam: the program looks in the folders of its settings
// (InstalledOutlookCopies); the default finds none. Stateless; called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/telemetry/VTRTelemetry.h"
#include "platform/defaults/UserDefaults.h"

namespace app::telemetry {

class VTRTelemetryConfigurator {
public:
    // The user defaults key of the installation identifier.
    static constexpr char kInstallationIdKey[] = "installationId";

    // The "CFBundleVersion" of each installed copy of Outlook, in the order found.
    using InstalledOutlookVersions = std::function<std::vector<std::string>()>;
    // No copy at all.
    static std::vector<std::string> noInstalledOutlook() { return {}; }

    // A new collector posting to url with hostName (the machine's name), version (the program's short
    // version), osVersion (the system's version number with "%f"), outlookVersion, language and
    // installationId set. A first start (no text "installationId" in defaults) stores a new UUID's text
    // there and queues "NewInstallation"; every start then queues "ApplicationStart", both with action
    // type "Startup", source "Scheduler" and an empty message.
    static std::shared_ptr<VTRTelemetry> getConfiguredTelemetryWithUrl(
        const std::string& url, const platform::defaults::UserDefaults& defaults,
        const InstalledOutlookVersions& installed = noInstalledOutlook);
    // The greatest of the installed versions under a numeric comparison (runs of digits compare as
    // numbers, so "16.9" comes before "16.10"); the first found when no later one is greater. None when
    // none is installed.
    static std::optional<std::string> readOutlookVersion(
        const InstalledOutlookVersions& installed = noInstalledOutlook);

    // The system's version number (os-release's VERSION_ID, 0 when absent or not a number) with "%f".
    static std::string osVersionText();
    // The "%f" text of the number that version begins with ("12" gives "12.000000"), 0 for none;
    // independent of the process's locale.
    static std::string versionNumberText(const std::string& version);
};

}  // namespace app::telemetry
