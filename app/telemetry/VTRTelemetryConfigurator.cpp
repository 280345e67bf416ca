/*
 * Fills a new VTRTelemetry with the machine's and the installation's facts, then queues the start
 * events. compareNumerically orders version texts for readOutlookVersion. installationIdOf reads
 * or creates the identifier in the user defaults. versionNumberText turns os-release's VERSION_ID
 * into fixed-point text with six decimals.
 */
#include "app/telemetry/VTRTelemetryConfigurator.h"

#include <charconv>
#include <cstdlib>

#include "app/core/AppLog.h"
#include "app/core/AppVersion.h"
#include "app/telemetry/PreferredLanguage.h"
#include "platform/network/HostName.h"
#include "platform/random/RandomUuid.h"
#include "platform/sysinfo/OsReleaseFile.h"

namespace app::telemetry {

namespace {

// The events every start queues.
constexpr char kNewInstallationEvent[] = "NewInstallation";
constexpr char kApplicationStartEvent[] = "ApplicationStart";
constexpr char kStartupAction[] = "Startup";
constexpr char kSchedulerSource[] = "Scheduler";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Below zero, zero or above zero as a is before, equal to or after b, comparing runs of digits by their
// value and other characters by their code.
int compareNumerically(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    // Example, "16.9" against "16.10": the runs "16" are equal, the dots are equal, then the run
    // "9" has one digit against two in "10", so the result is below zero.
    while (i < a.size() && j < b.size()) {
        // A digit against a non-digit is also compared by code: '1' (49) is below 'a' (97).
        if (!isDigit(a[i]) || !isDigit(b[j])) {
            if (a[i] != b[j]) {
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        // Two runs of digits: without leading zeros, the longer is greater, else the first difference.
        while (i < a.size() && a[i] == '0') {
            ++i;
        }
        while (j < b.size() && b[j] == '0') {
            ++j;
        }
        size_t endA = i;
        size_t endB = j;
        while (endA < a.size() && isDigit(a[endA])) {
            ++endA;
        }
        while (endB < b.size() && isDigit(b[endB])) {
            ++endB;
        }
        if (endA - i != endB - j) {
            return endA - i < endB - j ? -1 : 1;
        }
        // compare may return any negative or positive int; callers use only its sign.
        if (const int order = a.compare(i, endA - i, b, j, endB - j)) {
            return order;
        }
        i = endA;
        j = endB;
    }
    // Reached when all runs so far were equal and one text ran out: the longer text is greater, so
    // "16.9.1" comes after "16.9".
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

std::string machineHostName() {
    std::string name;
    // On failure the line is logged, and whatever readHostName left in name is still returned.
    if (const int error = platform::network::readHostName(name)) {
        core::AppLog::write("No host name: error %d", error);
    }
    return name;
}

std::string environmentLanguage() {
    return preferredLanguage([](const char* name) { return std::getenv(name); });
}

// The stored installation identifier, or a new one stored; fresh says which.
std::string installationIdOf(const platform::defaults::UserDefaults& defaults, bool& fresh) {
    // fresh means no stored text was found. It stays true even when no identifier could be made or
    // stored, so the caller still queues NewInstallation.
    fresh = false;
    if (std::optional<std::string> stored = defaults.string(VTRTelemetryConfigurator::kInstallationIdKey)) {
        return *stored;
    }
    fresh = true;
    const std::optional<std::string> made = platform::random::makeRandomUuidText();
    if (!made) {
        core::AppLog::line("No installation identifier: the random source failed");
        // An empty identifier, with nothing stored, so the next start tries again and queues
        // NewInstallation again.
        return {};
    }
    if (!defaults.set(VTRTelemetryConfigurator::kInstallationIdKey,
                      platform::prefs::PrefValue::text(*made))) {
        // The identifier is still used for this run, but the next start will find none and make
        // another.
        core::AppLog::line("The installation identifier could not be stored");
    }
    return *made;
}

}  // namespace

std::shared_ptr<VTRTelemetry> VTRTelemetryConfigurator::getConfiguredTelemetryWithUrl(
    const std::string& url, const platform::defaults::UserDefaults& defaults,
    const InstalledOutlookVersions& installed) {
    std::shared_ptr<VTRTelemetry> telemetry = VTRTelemetry::initWithUrl(url);
    // The host name is set before any event is queued, because addEventWithName copies the
    // collector's current host name into each event.
    telemetry->setHostName(machineHostName());
    telemetry->setVersion(core::AppVersion::kShortVersion);
    telemetry->setOsVersion(osVersionText());
    telemetry->setOutlookVersion(readOutlookVersion(installed));
    telemetry->setLanguage(environmentLanguage());
    bool firstStart = false;
    telemetry->setInstallationId(installationIdOf(defaults, firstStart));
    // NewInstallation is queued before ApplicationStart, so a report lists them in that order.
    if (firstStart) {
        telemetry->addEventWithName(kNewInstallationEvent, kStartupAction, kSchedulerSource, "");
    }
    telemetry->addEventWithName(kApplicationStartEvent, kStartupAction, kSchedulerSource, "");
    return telemetry;
}

std::optional<std::string> VTRTelemetryConfigurator::readOutlookVersion(
    const InstalledOutlookVersions& installed) {
    std::optional<std::string> highest;
    for (const std::string& version : installed()) {
        // Strictly greater, so of versions that compare equal ("16.09" and "16.9") the first one
        // found stays.
        if (!highest || compareNumerically(version, *highest) > 0) {
            highest = version;
        }
    }
    return highest;
}

std::string VTRTelemetryConfigurator::osVersionText() {
    std::string versionId;
    // Any non-zero result counts as a failure. The text is cleared so that versionNumberText gives
    // "0.000000".
    if (platform::sysinfo::readOsReleaseField("VERSION_ID", versionId) != 0) {
        versionId.clear();
    }
    return versionNumberText(versionId);
}

std::string VTRTelemetryConfigurator::versionNumberText(const std::string& version) {
    double number = 0;
    const char* const end = version.data() + version.size();
    // The fixed format reads only a leading number, with no exponent: "3.18.4" gives 3.18 and
    // "1e400" gives 1. Text with no leading number ("rolling", "") gives 0, and so does a number
    // outside double's range.
    if (std::from_chars(version.data(), end, number, std::chars_format::fixed).ec != std::errc()) {
        number = 0;
    }
    char text[64];
    const auto written = std::to_chars(text, text + sizeof(text), number, std::chars_format::fixed, 6);
    // A number that needs more than 64 characters, such as 1 followed by 69 zeros (77 characters
    // with its decimals), cannot be written and also gives "0.000000".
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string("0.000000");
}

}  // namespace app::telemetry
