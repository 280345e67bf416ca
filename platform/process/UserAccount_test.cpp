#include "platform/process/UserAccount.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace platform::process {
namespace {

// Sets a variable (or removes it for null) for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }

private:
    void set(const char* value) {
        if (value != nullptr) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserAccount, LoginNameIsTheDatabaseEntry) {
    const passwd* entry = getpwuid(getuid());
    std::string name = "kept";
    if (entry == nullptr) {
        EXPECT_EQ(readLoginName(name), ENOENT);
        EXPECT_EQ(name, "kept");
        return;
    }
    ASSERT_EQ(readLoginName(name), 0);
    EXPECT_EQ(name, entry->pw_name);
}

TEST(UserAccount, HomeIsAnAbsoluteHomeVariableElseTheDatabase) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr) << "the tests run as a user of the password database";
    const std::string databaseHome = entry->pw_dir;
    struct Case {
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/someone", "/srv/someone"},
        {"relative/home", databaseHome},
        {"", databaseHome},
        {nullptr, databaseHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home != nullptr ? c.home : "(unset)");
        ScopedVariable home("HOME", c.home);
        std::string out;
        ASSERT_EQ(readHomeDirectory(out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(UserAccount, ConfigFolderIsAnAbsoluteXdgVariableElseUnderHome) {
    struct Case {
        const char* config;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/config", "/srv/config"},
        {"relative/config", "/srv/someone/.config"},
        {"", "/srv/someone/.config"},
        {nullptr, "/srv/someone/.config"},
    };
    ScopedVariable home("HOME", "/srv/someone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config != nullptr ? c.config : "(unset)");
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        std::string out;
        ASSERT_EQ(readConfigDirectory(out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
}  // namespace platform::process
