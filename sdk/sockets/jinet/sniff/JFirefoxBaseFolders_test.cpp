/*
 * Checks that the folder list follows the machine's home and configuration directories, and that
 * nested ScopedFirefoxBaseFolders replacements each hold until their own end.
 */
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/UserAccount.h"

namespace sockets::jinet {
namespace {

// Turns the folders into std::string values so that the lists compare with EXPECT_EQ and print
// readably on failure.
std::vector<std::string> texts(const std::vector<QDString>& folders) {
    std::vector<std::string> out;
    for (const QDString& folder : folders) {
        out.emplace_back(folder.c_str());
    }
    return out;
}

// The classic folder, the configuration folder's, then those of the snap and flatpak packages; a
// replacement holds until its end, also when replacements nest.
TEST(JFirefoxBaseFolders, ListsTheFoldersFirefoxKeepsItsProfilesIn) {
    std::string home;
    std::string config;
    ASSERT_EQ(platform::process::readHomeDirectory(home), 0);
    // The second expected entry is built from the configuration directory, which the test takes to
    // be what getApplicationSupportFolder returns on this machine.
    ASSERT_EQ(platform::process::readConfigDirectory(config), 0);
    const std::vector<std::string> machine = {home + "/.mozilla/firefox", config + "/mozilla/firefox",
                                              home + "/snap/firefox/common/.mozilla/firefox",
                                              home + "/.var/app/org.mozilla.firefox/.mozilla/firefox"};

    EXPECT_EQ(texts(getFirefoxBaseFolders()), machine);
    {
        const ScopedFirefoxBaseFolders outer({QDString("/outer")});
        {
            const ScopedFirefoxBaseFolders inner({QDString("/inner")});
            EXPECT_EQ(texts(getFirefoxBaseFolders()), std::vector<std::string>{"/inner"});
        }
        EXPECT_EQ(texts(getFirefoxBaseFolders()), std::vector<std::string>{"/outer"});
    }
    // After both scopes end there is no replacement any more, so the list built from the machine
    // comes back.
    EXPECT_EQ(texts(getFirefoxBaseFolders()), machine);
}

}  // namespace
}  // namespace sockets::jinet
