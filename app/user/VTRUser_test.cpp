/*
 * Tests VTRUser's round trip through the user defaults: the stored dictionary's exact shape, the
 * refusal to write a user with any unset property, and which stored dictionaries read back as a
 * user. Each test gets a fresh fixture, so every test starts with nothing stored under "userInfo".
 */
#include "app/user/VTRUser.h"

#include <gtest/gtest.h>

#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace app::user {
namespace {

using platform::prefs::PrefValue;

class VTRUserTest : public ::testing::Test {
protected:
    // A user with every property set, including the optional accountKey, so that
    // writeToUserDefaults stores it; the tests compare against fresh copies of it.
    static VTRUser fullUser() {
        VTRUser user;
        user.setFirstName("Ada");
        user.setLastName("Lovelace");
        user.setOrganizerKey("123");
        user.setAccountKey("456");
        user.setEmail("ada@example.org");
        return user;
    }

    platform::testing::FakeTree tree_;
    // Declared after tree_ and before defaults_, so it is built from tree_'s paths before
    // defaults_ exists, and members are destroyed in the reverse order.
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    platform::defaults::UserDefaults defaults_{{}};
};

TEST_F(VTRUserTest, WritesReadsAndRemovesTheStoredUser) {
    // Nothing is stored yet, so the read finds no dictionary and gives none.
    EXPECT_EQ(VTRUser::initFromUserDefaults(defaults_), std::nullopt);
    fullUser().writeToUserDefaults(defaults_);
    const PrefValue::Dictionary stored = {
        {"firstName", PrefValue::text("Ada")},         {"lastName", PrefValue::text("Lovelace")},
        {"organizerKey", PrefValue::text("123")},      {"accountKey", PrefValue::text("456")},
        {"email", PrefValue::text("ada@example.org")},
    };
    // One text entry per property, keyed by the property's name and nothing more.
    EXPECT_EQ(defaults_.dictionary("userInfo"), stored);
    EXPECT_EQ(VTRUser::initFromUserDefaults(defaults_), fullUser());

    // Removing makes the next read find no dictionary again.
    VTRUser::removeFromUserDefaults(defaults_);
    EXPECT_EQ(VTRUser::initFromUserDefaults(defaults_), std::nullopt);
}

// writeToUserDefaults stops at the first unset property, and that includes accountKey even though
// a read accepts its absence. The changed firstName shows that nothing was written at all: the
// stored user still equals fullUser().
TEST_F(VTRUserTest, AnIncompleteUserIsNeverWritten) {
    fullUser().writeToUserDefaults(defaults_);
    VTRUser withoutAccount = fullUser();
    withoutAccount.setAccountKey(std::nullopt);
    withoutAccount.setFirstName("Other");
    withoutAccount.writeToUserDefaults(defaults_);
    EXPECT_EQ(VTRUser::initFromUserDefaults(defaults_), fullUser());
}

TEST_F(VTRUserTest, ReadsOnlyAStoredUserWithTheRequiredTexts) {
    const PrefValue::Dictionary full = {
        {"firstName", PrefValue::text("Ada")},         {"lastName", PrefValue::text("Lovelace")},
        {"organizerKey", PrefValue::text("123")},      {"accountKey", PrefValue::text("456")},
        {"email", PrefValue::text("ada@example.org")},
    };
    // Copies of the full dictionary with one entry dropped or replaced; full itself stays intact
    // for the following cases.
    const auto without = [&](const char* key) {
        PrefValue::Dictionary entries = full;
        entries.erase(key);
        return PrefValue::dictionary(entries);
    };
    const auto with = [&](const char* key, PrefValue value) {
        PrefValue::Dictionary entries = full;
        entries.insert_or_assign(key, std::move(value));
        return PrefValue::dictionary(entries);
    };
    VTRUser noAccount = fullUser();
    noAccount.setAccountKey(std::nullopt);
    const struct {
        const char* name;
        PrefValue stored;
        std::optional<VTRUser> read;
    } cases[] = {
        {"complete", PrefValue::dictionary(full), fullUser()},
        {"without accountKey", without("accountKey"), noAccount},
        {"accountKey not text", with("accountKey", PrefValue::number(5)), noAccount},
        {"without email", without("email"), std::nullopt},
        {"email not text", with("email", PrefValue::number(5)), std::nullopt},
        {"without firstName", without("firstName"), std::nullopt},
        {"without lastName", without("lastName"), std::nullopt},
        {"without organizerKey", without("organizerKey"), std::nullopt},
        {"not a dictionary", PrefValue::text("Ada"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT, because a failed set would leave the previous case's value in place and make the
        // read meaningless.
        ASSERT_TRUE(defaults_.set("userInfo", c.stored));
        EXPECT_EQ(VTRUser::initFromUserDefaults(defaults_), c.read);
    }
}

}  // namespace
}  // namespace app::user
