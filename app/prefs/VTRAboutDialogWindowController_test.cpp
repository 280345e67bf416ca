// The about window's texts and its update button without the window.
#include "app/prefs/VTRAboutDialogWindowController.h"

#include <gtest/gtest.h>

#include <string>

#include "app/update/VTRUpdateController.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"
#include "tests/support/TemporaryFiles.h"

namespace app::prefs {
namespace {

// The short version is substituted first and the build second, in parentheses.
TEST(VTRAboutDialogWindowController, VersionLineTakesTheShortVersionThenTheBuildInParentheses) {
    EXPECT_EQ(VTRAboutDialogWindowController::versionLine("1.0.0", "1"), "Version 1.0.0 (1)");
    EXPECT_EQ(VTRAboutDialogWindowController::versionLine("2.4.1", "734"), "Version 2.4.1 (734)");
}

TEST(VTRAboutDialogWindowController, NoticesComeFromTheFileBesideTheProgram) {
    // The build puts the file where the installation does, relative to the programs' folder.
    const std::string installed =
        VTRAboutDialogWindowController::readNotices(VTRAboutDialogWindowController::defaultNoticesPath());
    // A start position of 0 means the installed text begins with its heading line.
    EXPECT_EQ(installed.rfind("Third Party Notices\n", 0), 0u) << installed.substr(0, 80);
    EXPECT_NE(installed.find("OpenSSL"), std::string::npos);

    // Each case writes its own file in the fake tree, named after the case.
    platform::testing::FakeTree tree;
    const struct {
        const char* what;
        // An empty content means no file is written, which is how the missing case is made.
        std::string content;  // empty: no file
        std::string shown;
    } cases[] = {
        {"missing", "", ""},
        {"plain text", "Notice: x <b>not markup</b>\n", "Notice: x <b>not markup</b>\n"},
        {"invalid UTF-8", "caf\xe9!", "caf\xef\xbf\xbd!"},
        {"too large", std::string(VTRAboutDialogWindowController::kMaxNoticesSize + 1, 'n'), ""},
        {"largest shown", std::string(VTRAboutDialogWindowController::kMaxNoticesSize, 'n'),
         std::string(VTRAboutDialogWindowController::kMaxNoticesSize, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tree.path(std::string("notices-") + c.what);
        if (!c.content.empty()) {
            ASSERT_TRUE(qdtest::writeTextFile(path, c.content));
        }
        EXPECT_EQ(VTRAboutDialogWindowController::readNotices(path), c.shown);
    }
    // The tree's own folder is not a regular file, so nothing is shown.
    EXPECT_EQ(VTRAboutDialogWindowController::readNotices(tree.path("")), "");  // a folder
}

// Counts both kinds of check, so the test can tell that the button asks for the user's check and
// not a background one.
class AboutRecordingUpdater : public update::Updater {
public:
    void setFeedURL(const std::string&) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void setDelegate(update::UpdaterDelegate*) override {}
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    void checkForUpdates() override { ++userChecks; }

    int backgroundChecks = 0;
    int userChecks = 0;
};

TEST(VTRAboutDialogWindowController, UpdateButtonAsksTheDelegatesUpdaterForTheUsersCheck) {
    platform::testing::FakeTree tree;
    // Keeps the preferences folders inside the fake tree while the update controller is in use.
    platform::prefs::ScopedPrefsFolders folders{{tree.path("user"), tree.path("system"), "host1"}};
    AboutRecordingUpdater updater;
    update::VTRUpdateController controller(updater, platform::defaults::UserDefaults({}));
    update::VTRUpdateController* delegateUpdater = nullptr;
    // The getter is asked at each click, so changing delegateUpdater later is seen. The empty
    // notices path does no harm, since the window is never built.
    VTRAboutDialogWindowController about([&] { return delegateUpdater; }, "");

    // With the getter returning null, the click must be a no-op rather than a crash.
    about.checkForUpdates();  // the delegate has no updater yet
    EXPECT_EQ(updater.userChecks, 0);
    delegateUpdater = &controller;
    about.checkForUpdates();
    EXPECT_EQ(updater.userChecks, 1);
    EXPECT_EQ(updater.backgroundChecks, 0);
}

}  // namespace
}  // namespace app::prefs
