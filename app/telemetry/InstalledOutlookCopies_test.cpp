/*
 * Checks InstalledOutlookCopies::versionsIn against folders built inside a FakeTree, then checks
 * that the configurator picks the highest version it finds. Each case installs copies with
 * qdtest::installOutlookCopies into named folders of tree_, with unrelated or damaged bundles
 * placed beside them. It then compares the returned versions, and the number of log lines that
 * core::AppLog::Capture catches, with the expected ones. Folder names become tree paths before the
 * call, so the expectations never depend on where the tree lies.
 */
#include "app/telemetry/InstalledOutlookCopies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/telemetry/VTRTelemetryConfigurator.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"
#include "tests/support/OutlookCopies.h"

namespace app::telemetry {
namespace {

using Versions = std::vector<std::string>;

// Copies installed by the stand-in's script into folders of a private tree.
class InstalledOutlookCopiesTest : public ::testing::Test {
protected:
    void install(const std::string& folder, const Versions& versions) {
        std::string output;
        // The script's output is streamed into the failure message, so a failed install shows its
        // cause.
        ASSERT_TRUE(qdtest::installOutlookCopies(tree_.path(folder), versions, output)) << output;
    }

    platform::testing::FakeTree tree_;
};

TEST_F(InstalledOutlookCopiesTest, FindsTheVersionOfEachCopyInTheFolders) {
    tree_.makeFolder("none");
    install("one", {"16.9"});
    install("several", {"16.10", "15.41", "16.9"});
    // Beside the copies: a bundle of another program, a folder that is no bundle, a bundle without
    // description, and one whose description is damaged.
    tree_.writeFile("several/Other.app/Contents/Info.plist",
                    "<plist><dict><key>CFBundleIdentifier</key><string>org.example.Other</string>"
                    "<key>CFBundleVersion</key><string>99</string></dict></plist>");
    tree_.writeFile("several/Notes/Contents/Info.plist", "<plist><dict/></plist>");
    tree_.makeFolder("several/Empty.app");
    install("damaged", {"17.1", "16.2"});
    // Overwrites the 17.1 bundle's description with a cut-off plist. Only 16.2 is expected from
    // this folder, plus one log line for the unreadable description.
    tree_.writeFile("damaged/Microsoft Outlook 17.1.app/Contents/Info.plist", "<plist><dict><key>");
    // Expected versions follow the bundle names compared as text, so in "several" the 15.41 bundle
    // comes first and 16.10 comes before 16.9, since '1' sorts before '9'. The "99" of Other.app,
    // Notes and Empty.app never appear. A missing folder adds nothing and logs nothing, while a
    // file passed as a folder logs one line.
    const struct {
        const char* name;
        std::vector<std::string> folders;
        Versions versions;
        size_t logLines;
    } cases[] = {
        {"no folder", {}, {}, 0},
        {"a missing folder", {"missing"}, {}, 0},
        {"no copy", {"none"}, {}, 0},
        {"one copy", {"one"}, {"16.9"}, 0},
        {"several copies, by bundle name", {"several"}, {"15.41", "16.10", "16.9"}, 0},
        {"folders in the order given", {"one", "missing", "several"}, {"16.9", "15.41", "16.10", "16.9"}, 0},
        {"a damaged description", {"damaged"}, {"16.2"}, 1},
        {"a file given as folder", {"one/Microsoft Outlook 16.9.app/Contents/Info.plist"}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> folders;
        for (const std::string& folder : c.folders) {
            folders.push_back(tree_.path(folder));
        }
        // A fresh capture for each case, made before the call, so logLines counts only this case's
        // lines.
        core::AppLog::Capture capture;
        EXPECT_EQ(InstalledOutlookCopies::versionsIn(folders), c.versions);
        EXPECT_EQ(capture.lines().size(), c.logLines);
    }
}

TEST_F(InstalledOutlookCopiesTest, TheReportCarriesTheHighestInstalledVersion) {
    install("Applications", {"16.9", "16.10"});
    platform::prefs::ScopedPrefsFolders prefs{{tree_.path("user"), tree_.path("system"), "host1"}};
    const platform::defaults::UserDefaults defaults{{}};
    const std::vector<std::string> folders = {tree_.path("Applications")};
    const auto telemetry = VTRTelemetryConfigurator::getConfiguredTelemetryWithUrl(
        "https://api.test/report/v1", defaults, [&] { return InstalledOutlookCopies::versionsIn(folders); });
    // versionsIn yields "16.10" before "16.9" by bundle name. readOutlookVersion compares runs of
    // digits as numbers, so 10 beats 9 and "16.10" wins, where a plain text comparison would pick
    // "16.9".
    EXPECT_EQ(telemetry->outlookVersion(), "16.10");
}

}  // namespace
}  // namespace app::telemetry
