/*
 * Checks user defaults against a temporary tree holding user and system folders. It round-trips
 * each value kind, reads a file written in the list-of-entries form, and handles a file holding a
 * damaged date. Log lines are collected so each test can demand none, or exactly the expected one.
 */
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace platform::defaults {
namespace {

using prefs::PrefDate;
using prefs::PrefValue;

class UserDefaultsTest : public ::testing::Test {
protected:
    std::string file() const { return tree_.path("user/com.harlow.PalvoSchedulerForMac.json"); }

    testing::FakeTree tree_;
    // Declared after tree_, so it is built from the tree's paths; the defaults under test read and
    // write beneath "user".
    prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    std::vector<std::string> lines_;
    // Captures this and writes to lines_, which is declared earlier and so exists first.
    UserDefaults defaults_{[this](const std::string& line) { lines_.push_back(line); }};
};

TEST_F(UserDefaultsTest, EveryKindRoundTrips) {
    // An empty key and a list nested inside a dictionary inside a dictionary are the edge cases of
    // the dictionary kind.
    const PrefValue::Dictionary inner = {{"when", PrefValue::date({1551794829000})},
                                         {"", PrefValue::list({PrefValue::number(-3)})}};
    const struct {
        const char* key;
        PrefValue value;
    } cases[] = {
        {"text", PrefValue::text("Ada")},
        {"number", PrefValue::number(42)},
        {"data", PrefValue::data({0, 1, 255})},
        {"list", PrefValue::list({PrefValue::text("a"), PrefValue::dictionary({})})},
        {"dictionary",
         PrefValue::dictionary({{"name", PrefValue::text("x")}, {"inner", PrefValue::dictionary(inner)}})},
        {"date", PrefValue::date({-1})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(defaults_.set(c.key, c.value)) << c.key;
    }
    // A second instance reads the file again.
    const UserDefaults again({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(again.object(c.key), std::optional<PrefValue>(c.value));
    }
    EXPECT_EQ(again.string("text"), std::optional<std::string>("Ada"));
    EXPECT_EQ(again.string("number"), std::nullopt);
    EXPECT_EQ(again.dictionary("dictionary")->at("inner"), PrefValue::dictionary(inner));
    EXPECT_EQ(again.dictionary("text"), std::nullopt);

    ASSERT_TRUE(defaults_.remove("text"));
    // A key that was never set: removal still succeeds.
    ASSERT_TRUE(defaults_.remove("never there"));
    EXPECT_EQ(again.object("text"), std::nullopt);
    EXPECT_TRUE(lines_.empty());
}

TEST_F(UserDefaultsTest, AFileOfTheEarlierKindsReadsUnchanged) {
    // Each entry names its key and one kind field holding the value, and a list holds entries
    // without keys.
    tree_.writeFile(
        "user/com.harlow.PalvoSchedulerForMac.json",
        "[\n  {\"key\": \"a\", \"text\": \"x\"},\n  {\"key\": \"b\", \"list\": [{\"number\": 1}]}\n]\n");
    EXPECT_EQ(defaults_.object("a"), std::optional<PrefValue>(PrefValue::text("x")));
    EXPECT_EQ(defaults_.object("b"), std::optional<PrefValue>(PrefValue::list({PrefValue::number(1)})));
    EXPECT_TRUE(lines_.empty());
}

TEST_F(UserDefaultsTest, ADamagedDateSetsTheFileAsideWithALogLine) {
    tree_.writeFile(
        "user/com.harlow.PalvoSchedulerForMac.json",
        "[{\"key\": \"a\", \"text\": \"x\"}, {\"key\": \"d\", \"date\": \"2019-02-30T00:00:00.000Z\"}]");
    // 2019 has no February 30th, so the whole file is set aside; even the intact entry "a" is no
    // longer readable.
    EXPECT_EQ(defaults_.object("a"), std::nullopt);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(
        lines_[0].find("User defaults com.harlow.PalvoSchedulerForMac: a damaged file was set aside as "),
        std::string::npos)
        << lines_[0];
    // Set aside means moved away from the domain's path.
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The next change starts a new file.
    ASSERT_TRUE(defaults_.set("a", PrefValue::text("y")));
    EXPECT_EQ(defaults_.string("a"), std::optional<std::string>("y"));
}

}  // namespace
}  // namespace platform::defaults
