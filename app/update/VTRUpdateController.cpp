#include "app/update/VTRUpdateController.h"

#include <glib.h>

#include <optional>
#include <string>

#include "app/core/AppLog.h"

namespace app::update {

VTRUpdateController::VTRUpdateController(Updater& updater, const platform::defaults::UserDefaults& defaults)
    : updater_(updater) {
    if (const std::optional<std::string> feed = defaults.string(kFeedOverrideKey)) {
        if (isHttpsAddress(*feed)) {
            core::AppLog::write("Using custom feed url: %s", loggedAddress(*feed).c_str());
            updater_.setFeedURL(*feed);
        } else {
            core::AppLog::write("Ignoring custom feed url: not an https address");
        }
    }
    updater_.setAutomaticallyDownloadsUpdates(true);
    updater_.setDelegate(this);
}

VTRUpdateController::~VTRUpdateController() {
    updater_.setDelegate(nullptr);
}

void VTRUpdateController::checkForUpdatesInBackground() {
    updater_.checkForUpdatesInBackground();
}

void VTRUpdateController::checkForUpdates() {
    updater_.checkForUpdates();
}

void VTRUpdateController::updaterDidFindValidUpdate() {
    core::AppLog::line("Found update");
}

bool VTRUpdateController::updaterShouldPostponeRelaunch() {
    core::AppLog::line("About to relaunch");
    return !allowRestart_;
}

void VTRUpdateController::updaterWillInstallUpdateOnQuit(std::function<void()> installNow) {
    core::AppLog::line("Installed update");
    if (installNow) {
        installNow();
    }
}

bool VTRUpdateController::isHttpsAddress(const std::string& text) {
    // GLib's parser takes blanks and control characters as they are; an address has none.
    for (const unsigned char c : text) {
        if (c <= ' ' || c == 0x7f) {
            return false;
        }
    }
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return false;
    }
    const char* host = g_uri_get_host(uri);
    const bool https =
        g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 && host != nullptr && host[0] != '\0';
    g_uri_unref(uri);
    return https;
}

std::string VTRUpdateController::loggedAddress(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(),
                            static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED), nullptr);
    if (uri == nullptr) {
        return address;
    }
    std::string logged = address;
    if (g_uri_get_password(uri) != nullptr) {
        char* hidden = g_uri_to_string_partial(uri, G_URI_HIDE_PASSWORD);
        logged = hidden;
        g_free(hidden);
    }
    g_uri_unref(uri);
    return logged;
}

}  // namespace app::update
