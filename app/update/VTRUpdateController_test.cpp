// The update controller over a recording updater, with the user defaults in a folder of the test's own; and
// the system's updater, which leaves updates to the package manager.
#include "app/update/VTRUpdateController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/api/AlertPresenter.h"
#include "app/core/AppLog.h"
#include "app/update/PackageManagerUpdater.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace app::update {
namespace {

using core::AppLog;
using platform::prefs::PrefValue;

constexpr char kFeedLinePrefix[] = "Using custom feed url";
constexpr char kIgnoredFeedLine[] = "Ignoring custom feed url: not an https address";

class RecordingUpdater : public Updater {
public:
    void setFeedURL(const std::string& address) override { feeds.push_back(address); }
    void setAutomaticallyDownloadsUpdates(bool automatic) override { automaticDownloads = automatic; }
    void setDelegate(UpdaterDelegate* next) override { delegate = next; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    void checkForUpdates() override { ++userChecks; }

    std::vector<std::string> feeds;  // in order
    std::optional<bool> automaticDownloads;
    UpdaterDelegate* delegate = nullptr;
    int backgroundChecks = 0;
    int userChecks = 0;
};

class RecordingUpdateAlerts : public api::AlertPresenter {
public:
    int runModal(const api::Alert& alert) override {
        alerts.push_back(alert);
        return kFirstButton;
    }
    void openURL(const std::string& address) override { addresses.push_back(address); }

    std::vector<api::Alert> alerts;
    std::vector<std::string> addresses;
};

class VTRUpdateControllerTest : public ::testing::Test {
protected:
    platform::testing::FakeTree tree_;
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    platform::defaults::UserDefaults defaults_{{}};
    RecordingUpdater updater_;
};

TEST_F(VTRUpdateControllerTest, CreationConfiguresTheUpdater) {
    AppLog::Capture log;
    {
        VTRUpdateController controller(updater_, defaults_);
        EXPECT_TRUE(updater_.feeds.empty());
        EXPECT_EQ(updater_.automaticDownloads, true);
        EXPECT_EQ(updater_.delegate, &controller);
        EXPECT_TRUE(controller.allowRestart());
        EXPECT_FALSE(log.contains(kFeedLinePrefix));

        controller.checkForUpdatesInBackground();
        controller.checkForUpdates();
        controller.checkForUpdates();
        EXPECT_EQ(updater_.backgroundChecks, 1);
        EXPECT_EQ(updater_.userChecks, 2);
    }
    EXPECT_EQ(updater_.delegate, nullptr);
}

TEST_F(VTRUpdateControllerTest, FeedOverrideIsTakenOnlyAsAnHttpsAddress) {
    const struct {
        const char* what;
        PrefValue value;
        std::optional<std::string> feed;  // handed to the updater; none: ignored
        const char* logged = nullptr;     // as the log shows it, when not as given
    } cases[] = {
        {"https", PrefValue::text("https://updates.palvo.example/feed.xml"),
         "https://updates.palvo.example/feed.xml"},
        {"https with port and query", PrefValue::text("https://u.example:8443/f?channel=beta"),
         "https://u.example:8443/f?channel=beta"},
        {"scheme in capitals", PrefValue::text("HTTPS://u.example/f"), "HTTPS://u.example/f"},
        {"with a password", PrefValue::text("https://reader:s3cret@u.example/f%20x?k=1"),
         "https://reader:s3cret@u.example/f%20x?k=1", "https://reader@u.example/f%20x?k=1"},
        {"http", PrefValue::text("http://updates.palvo.example/feed.xml"), std::nullopt},
        {"file", PrefValue::text("file:///tmp/feed.xml"), std::nullopt},
        {"no host", PrefValue::text("https:///feed.xml"), std::nullopt},
        {"scheme only", PrefValue::text("https://"), std::nullopt},
        {"not an address", PrefValue::text("updates.palvo.example/feed.xml"), std::nullopt},
        {"blank inside", PrefValue::text("https://u.example/a feed"), std::nullopt},
        {"line break", PrefValue::text("https://u.example/f\nFound update"), std::nullopt},
        {"empty", PrefValue::text(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(defaults_.set(VTRUpdateController::kFeedOverrideKey, c.value));
        RecordingUpdater updater;
        AppLog::Capture log;
        VTRUpdateController controller(updater, defaults_);
        if (c.feed) {
            EXPECT_EQ(updater.feeds, std::vector<std::string>{*c.feed});
            EXPECT_TRUE(log.contains("Using custom feed url: " + (c.logged != nullptr ? c.logged : *c.feed)));
            EXPECT_FALSE(log.contains("s3cret"));
            EXPECT_FALSE(log.contains(kIgnoredFeedLine));
        } else {
            EXPECT_TRUE(updater.feeds.empty());
            EXPECT_FALSE(log.contains(kFeedLinePrefix));
            EXPECT_TRUE(log.contains(kIgnoredFeedLine));
        }
        EXPECT_EQ(updater.automaticDownloads, true);
    }
}

TEST_F(VTRUpdateControllerTest, FeedOverrideOfAnotherKindIsNoOverride) {
    ASSERT_TRUE(defaults_.set(VTRUpdateController::kFeedOverrideKey, PrefValue::number(443)));
    AppLog::Capture log;
    VTRUpdateController controller(updater_, defaults_);
    EXPECT_TRUE(updater_.feeds.empty());
    EXPECT_FALSE(log.contains("custom feed url"));
}

TEST_F(VTRUpdateControllerTest, DelegateInstallsAtOnceAndNeverPostponesTheRelaunch) {
    VTRUpdateController controller(updater_, defaults_);
    AppLog::Capture log;
    UpdaterDelegate& delegate = *updater_.delegate;

    delegate.updaterDidFindValidUpdate();
    EXPECT_FALSE(delegate.updaterShouldPostponeRelaunch());
    bool installed = false;
    delegate.updaterWillInstallUpdateOnQuit([&] {
        EXPECT_TRUE(log.contains("Installed update"));
        installed = true;
    });
    EXPECT_TRUE(installed);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Found update", "About to relaunch", "Installed update"}));

    controller.setAllowRestart(false);
    EXPECT_TRUE(delegate.updaterShouldPostponeRelaunch());
}

TEST(PackageManagerUpdater, ChecksLeaveUpdatesToThePackageManager) {
    RecordingUpdateAlerts alerts;
    PackageManagerUpdater updater(alerts);
    AppLog::Capture log;

    updater.checkForUpdatesInBackground();
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_TRUE(
        log.contains("Update check: Palvo Scheduler is updated through your system's package manager."));

    updater.checkForUpdates();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].title, "Palvo Scheduler is updated through your system's package manager.");
    EXPECT_EQ(alerts.alerts[0].text, "");
    EXPECT_EQ(alerts.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(alerts.addresses.empty());
}

}  // namespace
}  // namespace app::update
