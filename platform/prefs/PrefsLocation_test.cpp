/*
 * Tests path building for preference files: the byte encoding of names, the four scope paths under
 * replaced folders, the need for a machine id in host scope, nesting of ScopedPrefsFolders, and
 * how the user folder follows XDG_CONFIG_HOME and HOME. ScopedEnvironment sets or removes an
 * environment variable for a scope and then restores it.
 */
#include "platform/prefs/PrefsLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::prefs {
namespace {

TEST(PrefsLocation, EncodesEverythingOutsideTheSafeSet) {
    // Separators, space, '%', non-ASCII bytes, NUL and DEL all become %XX, so "../../etc/passwd"
    // stays a single name inside its folder.
    const struct {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"com.harlow.SDK", "com.harlow.SDK"},
        {"A-z_0.9", "A-z_0.9"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"},
        {"a b%c", "a%20b%25c"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\x7F", 2), "%00%7F"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encodeFileNamePart(c.text), c.encoded);
    }
}

TEST(PrefsLocation, OneFilePerDomainAndScope) {
    // The slash in the machine id checks that the id is encoded too, as %2F.
    ScopedPrefsFolders folders({"/u", "/s", "id/1"});
    const struct {
        UserScope user;
        HostScope host;
        std::string path;
    } cases[] = {
        {UserScope::kCurrentUser, HostScope::kAnyHost, "/u/com.harlow.SDK.json"},
        {UserScope::kCurrentUser, HostScope::kCurrentHost, "/u/ByHost/com.harlow.SDK.id%2F1.json"},
        {UserScope::kAnyUser, HostScope::kAnyHost, "/s/com.harlow.SDK.json"},
        {UserScope::kAnyUser, HostScope::kCurrentHost, "/s/ByHost/com.harlow.SDK.id%2F1.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path;
        ASSERT_EQ(prefsFilePath("com.harlow.SDK", c.user, c.host, path), 0);
        EXPECT_EQ(path, c.path);
    }
    std::string path;
    // '.' is kept, so the domain "." gives "..json", a plain file name inside the folder.
    ASSERT_EQ(prefsFilePath(".", UserScope::kCurrentUser, HostScope::kAnyHost, path), 0);
    EXPECT_EQ(path, "/u/..json");
}

TEST(PrefsLocation, ThisHostNeedsAMachineId) {
    ScopedPrefsFolders folders({"/u", "/s", ""});
    std::string path = "unchanged";
    // An empty id fails with ENODATA only for host scope and leaves path unchanged, while the
    // any-host path still succeeds.
    EXPECT_EQ(prefsFilePath("d", UserScope::kCurrentUser, HostScope::kCurrentHost, path), ENODATA);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(prefsFilePath("d", UserScope::kCurrentUser, HostScope::kAnyHost, path), 0);
}

TEST(PrefsLocation, ReplacementsNestAndEnd) {
    {
        ScopedPrefsFolders outer({"/outer", "/s", "m"});
        {
            ScopedPrefsFolders inner({"/inner", "/s", "m"});
            std::string path;
            ASSERT_EQ(prefsFilePath("d", UserScope::kCurrentUser, HostScope::kAnyHost, path), 0);
            EXPECT_EQ(path, "/inner/d.json");
        }
        std::string path;
        ASSERT_EQ(prefsFilePath("d", UserScope::kCurrentUser, HostScope::kAnyHost, path), 0);
        EXPECT_EQ(path, "/outer/d.json");
    }
    std::string path;
    // With every replacement ended, the defaults apply; the any-user, any-host path depends on
    // neither the home folder nor the machine id.
    ASSERT_EQ(prefsFilePath("d", UserScope::kAnyUser, HostScope::kAnyHost, path), 0);
    EXPECT_EQ(path, "/etc/harlow-prefs/d.json");
}

// Puts an environment variable back as it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because a later setenv may overwrite the storage
        // getenv returned; a null value removes the variable.
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        old_ = hadOld_ ? old : "";
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment() {
        if (hadOld_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool hadOld_;
    std::string old_;
};

TEST(PrefsLocation, UserFolderFollowsTheConfigurationHome) {
    ScopedEnvironment home("HOME", "/home/someone");
    const struct {
        const char* config;
        std::string path;
    } cases[] = {
        {"/xdg", "/xdg/harlow-prefs/d.json"},
        {nullptr, "/home/someone/.config/harlow-prefs/d.json"},
        {"", "/home/someone/.config/harlow-prefs/d.json"},
        {"relative", "/home/someone/.config/harlow-prefs/d.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ScopedEnvironment config("XDG_CONFIG_HOME", c.config);
        std::string path;
        ASSERT_EQ(prefsFilePath("d", UserScope::kCurrentUser, HostScope::kAnyHost, path), 0);
        EXPECT_EQ(path, c.path);
    }
}

}  // namespace
}  // namespace platform::prefs
