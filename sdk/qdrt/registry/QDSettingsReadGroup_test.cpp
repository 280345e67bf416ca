/*
 * Checks that clear entries read inside a QDSettingsReadGroup answer from one reading per file.
 * Changes made elsewhere stay unseen until the group ends, while changes through an entry on the
 * same thread are seen at once. An inner group defers to the outermost one, and other threads read
 * outside it.
 */
#include "qdrt/registry/QDSettingsReadGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "qdrt/registry/QDClearEntry.h"
#include "qdrt/registry/testing/QDClearEntryTesting.h"

namespace {

constexpr char kReadGroupDomain[] = "com.harlow.SDK";
constexpr char kReadGroupPath[] = "software/vantor/SDK/ConnectionInfo";

uint32_t readNumber(QDClearEntry& entry, const char* name) {
    uint32_t value = 0;
    (void)entry.getUInt32(name, &value, 0);
    return value;
}

class QDSettingsReadGroupTest : public QDClearEntryTest {
protected:
    // The file changed as another process would change it.
    void changeElsewhere(const char* name, int64_t value) {
        // Writes straight into the preferences file through PrefStore, past every entry, group and
        // queued value.
        store(kReadGroupDomain, std::string("ConnectionInfo/") + name, PrefValue::number(value));
    }
};

TEST_F(QDSettingsReadGroupTest, ReadsInAGroupComeFromOneMoment) {
    changeElsewhere("a", 1);
    changeElsewhere("b", 1);
    QDClearEntry entry(kReadGroupPath, 1);
    QDClearEntry other(kReadGroupPath, 1);
    {
        const QDSettingsReadGroup group;
        // This first read takes the group's reading of the file.
        EXPECT_EQ(readNumber(entry, "a"), 1u);
        changeElsewhere("b", 2);
        changeElsewhere("Sub/c", 3);
        // Any entry of the file, and the sub-keys too, answer from the group's reading.
        EXPECT_EQ(readNumber(other, "b"), 1u);
        // Sub/c was stored after the reading, so this answer comes from the reading; after the
        // group, the file itself gives the other answer.
        EXPECT_EQ(entry.subKeyExists("Sub").getCode(), 1000u);
    }
    EXPECT_EQ(readNumber(entry, "b"), 2u);
    EXPECT_EQ(entry.subKeyExists("Sub").getCode(), 1001u);
}

TEST_F(QDSettingsReadGroupTest, AChangeOnTheThreadIsReadInTheGroup) {
    const struct {
        const char* name;
        std::function<void(QDClearEntry& entry)> change;
        uint32_t expected;
    } cases[] = {
        {"written through", [](QDClearEntry& entry) { ASSERT_EQ(entry.setUInt32("a", 5).getCode(), 2000u); },
         5},
        {"written behind",
         [](QDClearEntry& entry) {
             entry.setWriteBehind([](const QDResult& /*failure*/) {});
             ASSERT_EQ(entry.setUInt32("a", 6).getCode(), 2000u);
         },
         6},
        {"value removed", [](QDClearEntry& entry) { ASSERT_EQ(entry.deleteValue("a").getCode(), 2000u); }, 0},
        {"key removed", [](QDClearEntry& entry) { ASSERT_EQ(entry.deleteKey().getCode(), 2000u); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changeElsewhere("a", 1);
        QDClearEntry reader(kReadGroupPath, 1);
        // A second entry on the same path makes the change, so what the reader sees depends on the
        // file's reading being dropped, not on the writing entry's own state.
        QDClearEntry writer(kReadGroupPath, 1);
        {
            const QDSettingsReadGroup group;
            EXPECT_EQ(readNumber(reader, "a"), 1u);
            c.change(writer);
            // For the removals, readNumber's default of 0 is what comes back.
            EXPECT_EQ(readNumber(reader, "a"), c.expected);
        }
        // Writes out the value queued by the write-behind case, so the next case starts with
        // nothing queued.
        QDClearEntry::writeQueued();
    }
}

TEST_F(QDSettingsReadGroupTest, AnInnerGroupJoinsTheOutermost) {
    changeElsewhere("a", 1);
    QDClearEntry entry(kReadGroupPath, 1);
    const QDSettingsReadGroup outer;
    {
        const QDSettingsReadGroup inner;
        EXPECT_EQ(readNumber(entry, "a"), 1u);
    }
    changeElsewhere("a", 2);
    // The outer group still holds the reading taken during the inner one, so the later change
    // stays unseen.
    EXPECT_EQ(readNumber(entry, "a"), 1u);
}

TEST_F(QDSettingsReadGroupTest, OtherThreadsReadOutsideTheGroup) {
    changeElsewhere("a", 1);
    QDClearEntry entry(kReadGroupPath, 1);
    const QDSettingsReadGroup group;
    EXPECT_EQ(readNumber(entry, "a"), 1u);
    changeElsewhere("a", 2);
    uint32_t seen = 0;
    // The new thread's thread-local group pointer is null, so its read goes to the file.
    std::thread([&] { seen = readNumber(entry, "a"); }).join();
    EXPECT_EQ(seen, 2u);
}

}  // namespace
