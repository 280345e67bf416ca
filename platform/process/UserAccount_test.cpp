#include "platform/process/UserAccount.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace platform::process {
namespace {

// Sets $HOME (or removes it for null) for one test and puts the old value back.
class ScopedHome {
public:
    explicit ScopedHome(const char* value) {
        if (const char* old = std::getenv("HOME")) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedHome() { set(old_ ? old_->c_str() : nullptr); }

private:
    static void set(const char* value) {
        if (value != nullptr) {
            setenv("HOME", value, 1);
        } else {
            unsetenv("HOME");
        }
    }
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
        ScopedHome home(c.home);
        std::string out;
        ASSERT_EQ(readHomeDirectory(out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
}  // namespace platform::process
