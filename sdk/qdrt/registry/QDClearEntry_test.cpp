/*
 * Checks QDClearEntry against the fixture's preferences store: how paths map to domains and keys,
 * how scopes choose user and host, how each kind of value is stored and read back with its result
 * codes, the queueing of write-behind, how failures are reported, and migration between domain
 * prefixes. The fixture's store and stored helpers write and read a domain's table directly,
 * bypassing the entry. tree_ gives the folder the store writes to, and the failure tests use it to
 * place obstacles. log_ gives the records that the damage and migration tests inspect.
 */
#include "qdrt/registry/QDClearEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/registry/QDRegMultiString.h"
#include "qdrt/registry/testing/QDClearEntryTesting.h"

namespace {

using platform::prefs::HostScope;
using platform::prefs::PrefStore;
using platform::prefs::PrefTable;
using platform::prefs::PrefValue;
using platform::prefs::UserScope;

// Each case writes v and expects it under the key plus "/v", or under "v" alone when the key is
// empty. A dotted component after a maker prefix becomes the domain. A path with neither a maker
// prefix nor a domain keeps its whole text as the key, so "software/vantor/", with nothing after
// the prefix, lands in the base domain at "software/vantor//v".
TEST_F(QDClearEntryTest, MapsPathsToDomainsAndKeys) {
    const struct {
        const char* path;
        std::string domain;
        std::string key;
    } cases[] = {
        {"software/vantor/SDK/AuthInfo", "com.harlow.SDK", "AuthInfo/v"},
        {"Software/Harlow/SDK/ConnectionInfo/Manual", "com.harlow.SDK", "ConnectionInfo/Manual/v"},
        {"software/harlowinc/SDK", "com.harlow.SDK", "v"},
        {"software/harlow/SDK/", "com.harlow.SDK", "v"},
        {"com.harlow.SDK/AuthInfo", "com.harlow.SDK", "AuthInfo/v"},
        {"software/vantor/com.harlow.Other/Deep/Key", "com.harlow.Other", "Deep/Key/v"},
        {"Network/Proxy", "com.harlow", "Network/Proxy/v"},
        {"software/vantor/", "com.harlow", "software/vantor//v"},
        {"", "com.harlow", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QDClearEntry entry(c.path, 1);
        ASSERT_EQ(entry.setString("v", c.path).getCode(), 2000u);
        const PrefTable values = stored(c.domain);
        ASSERT_EQ(values.count(c.key), 1u);
        EXPECT_EQ(values.at(c.key), PrefValue::text(c.path));
        // Several cases share one domain, so v is removed again to leave the table clean for the
        // next case.
        ASSERT_EQ(entry.deleteValue("v").getCode(), 2000u);
    }
}

// Scope 0 means any user on this host, 1 and 3 the current user on this host, and 2 any user on
// any host; 77 behaves as 1.
TEST_F(QDClearEntryTest, ScopeChoosesUserAndHost) {
    const struct {
        TEntry scope;
        UserScope user;
        HostScope host;
    } cases[] = {
        {0, UserScope::kAnyUser, HostScope::kCurrentHost},
        {1, UserScope::kCurrentUser, HostScope::kCurrentHost},
        {2, UserScope::kAnyUser, HostScope::kAnyHost},
        {3, UserScope::kCurrentUser, HostScope::kCurrentHost},
        {77, UserScope::kCurrentUser, HostScope::kCurrentHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        QDClearEntry entry("software/vantor/SDK", c.scope);
        ASSERT_EQ(entry.setUInt32("scope", c.scope).getCode(), 2000u);
        EXPECT_EQ(stored("com.harlow.SDK", c.user, c.host).at("scope"), PrefValue::number(c.scope));
    }
    // No case uses the current user on any host, so that table must stay empty.
    EXPECT_TRUE(stored("com.harlow.SDK", UserScope::kCurrentUser, HostScope::kAnyHost).empty());

    // create<2> reaches the any-user, any-host table, where case 2 stored the number 2.
    std::unique_ptr<QDClearEntry> made(QDClearEntry::create<2>("software/vantor/SDK"));
    uint32_t value = 0;
    EXPECT_EQ(made->getUInt32("scope", &value, 0).getCode(), 2000u);
    EXPECT_EQ(value, 2u);
}

TEST_F(QDClearEntryTest, PathsOfOneDomainShareValues) {
    QDClearEntry writer("software/vantor/SDK/AuthInfo", 1);
    ASSERT_EQ(writer.setString("Data", "secret text").getCode(), 2000u);
    EXPECT_EQ(stored("com.harlow.SDK"), (PrefTable{{"AuthInfo/Data", PrefValue::text("secret text")}}));

    // This domain-form path maps to the same domain and key as the writer's maker path, so the
    // reader sees the value.
    QDClearEntry reader("com.harlow.SDK/AuthInfo", 1);
    QDString text;
    ASSERT_EQ(reader.getString("Data", text, "default").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "secret text");
}

TEST_F(QDClearEntryTest, SubKeysAreKeysBelowTheName) {
    QDClearEntry entry("software/vantor/SDK/ConnectionInfo", 1);
    ASSERT_EQ(entry.setString("Manual", "not a sub-key").getCode(), 2000u);
    // A value named Manual is not a sub-key: subKeyExists answers 1001 only when a stored key
    // begins with the key plus "/" + name + "/", so ManualX below does not count either.
    EXPECT_EQ(entry.subKeyExists("Manual").getCode(), 1000u);
    store("com.harlow.SDK", "ConnectionInfo/ManualX/0000", PrefValue::number(1));
    EXPECT_EQ(entry.subKeyExists("Manual").getCode(), 1000u);
    store("com.harlow.SDK", "ConnectionInfo/Manual/0000", PrefValue::number(1));
    EXPECT_EQ(entry.subKeyExists("Manual").getCode(), 1001u);

    // At the domain level, ConnectionInfo has keys below it, while no key begins with AuthInfo/
    // and an empty domain has none at all.
    QDClearEntry top("software/vantor/SDK", 1);
    EXPECT_EQ(top.subKeyExists("ConnectionInfo").getCode(), 1001u);
    EXPECT_EQ(top.subKeyExists("AuthInfo").getCode(), 1000u);
    QDClearEntry empty("software/vantor/Empty", 1);
    EXPECT_EQ(empty.subKeyExists("Anything").getCode(), 1000u);
}

TEST_F(QDClearEntryTest, DeleteKeyRemovesEverythingBelowTheKeyOnly) {
    store("com.harlow.SDK", "ConnectionInfo", PrefValue::text("bare key"));
    store("com.harlow.SDK", "ConnectionInfo/Manual/0000", PrefValue::number(1));
    store("com.harlow.SDK", "ConnectionInfo/LastGood", PrefValue::number(2));
    store("com.harlow.SDK", "ConnectionInfoOld/x", PrefValue::number(3));

    QDClearEntry entry("software/vantor/SDK/ConnectionInfo", 1);
    // Only keys beginning with the key plus "/" go: the bare ConnectionInfo value and
    // ConnectionInfoOld/x share its text but stay.
    ASSERT_EQ(entry.deleteKey().getCode(), 2000u);
    EXPECT_EQ(stored("com.harlow.SDK"), (PrefTable{{"ConnectionInfo", PrefValue::text("bare key")},
                                                   {"ConnectionInfoOld/x", PrefValue::number(3)}}));

    QDClearEntry domain("software/vantor/SDK", 1);
    // An entry with an empty key removes the whole domain.
    ASSERT_EQ(domain.deleteKey().getCode(), 2000u);
    EXPECT_TRUE(stored("com.harlow.SDK").empty());
}

TEST_F(QDClearEntryTest, SubKeysOpenInTheSameDomain) {
    QDClearEntry entry("software/vantor/SDK/ConnectionInfo", 1);
    // A sub-key's key is the parent's key plus "/" + name, in the parent's domain; this holds over
    // two levels and from an entry with an empty key.
    std::unique_ptr<QDClearEntry> child(entry.openSubKey("Manual"));
    ASSERT_EQ(child->setUInt32("0000", 7).getCode(), 2000u);
    std::unique_ptr<QDClearEntry> grandChild(child->openSubKey("Deeper"));
    ASSERT_EQ(grandChild->setUInt32("x", 8).getCode(), 2000u);

    QDClearEntry top("software/vantor/SDK", 1);
    std::unique_ptr<QDClearEntry> topChild(top.openSubKey("AuthInfo"));
    ASSERT_EQ(topChild->setUInt32("y", 9).getCode(), 2000u);

    EXPECT_EQ(stored("com.harlow.SDK"), (PrefTable{{"ConnectionInfo/Manual/0000", PrefValue::number(7)},
                                                   {"ConnectionInfo/Manual/Deeper/x", PrefValue::number(8)},
                                                   {"AuthInfo/y", PrefValue::number(9)}}));

    // Also after the prefix changed.
    QDClearEntry old("software/vantor/SDK/ConnectionInfo", 1);
    ASSERT_EQ(old.setDomainPrefix(QDClearEntry::getOldAppIdPrefix()).getCode(), 2000u);
    // The child keeps its parent's changed prefix, so its value goes to the old-prefix domain.
    std::unique_ptr<QDClearEntry> oldChild(old.openSubKey("Manual"));
    ASSERT_EQ(oldChild->setUInt32("z", 10).getCode(), 2000u);
    EXPECT_EQ(stored("com.vantoronline.SDK"),
              (PrefTable{{"ConnectionInfo/Manual/z", PrefValue::number(10)}}));
}

TEST_F(QDClearEntryTest, DomainPrefixCanChange) {
    QDClearEntry entry("software/vantor/SDK/AuthInfo", 3);
    // A final "." on the prefix is dropped, so the domain becomes com.other.SDK rather than one
    // with two dots.
    ASSERT_EQ(entry.setDomainPrefix("com.other.").getCode(), 2000u);
    ASSERT_EQ(entry.setUInt32("n", 1).getCode(), 2000u);
    EXPECT_EQ(stored("com.other.SDK"), (PrefTable{{"AuthInfo/n", PrefValue::number(1)}}));
    EXPECT_STREQ(QDClearEntry::getAppIdPrefix().c_str(), "com.harlow");
    EXPECT_STREQ(QDClearEntry::getOldAppIdPrefix().c_str(), "com.vantoronline");
}

// Type codes as the cases show them: 1 for text, 2 for a multi-string, 3 for a number of either
// width and 4 for bytes. A list, which no setter makes, answers 2020, and a missing value answers
// 2008; both also set type to 0, overwriting the 99.
TEST_F(QDClearEntryTest, ReportsTheTypeOfEachKind) {
    QDClearEntry entry("software/vantor/SDK", 1);
    QDRegMultiString list;
    list.addItem("a");
    ASSERT_EQ(entry.setString("string", "text").getCode(), 2000u);
    ASSERT_EQ(entry.setMultiString("multi", list).getCode(), 2000u);
    ASSERT_EQ(entry.setUInt32("u32", 1).getCode(), 2000u);
    ASSERT_EQ(entry.setUInt64("u64", 1).getCode(), 2000u);
    ASSERT_EQ(entry.setBinary("binary", QDMemBlock("\x01", 1)).getCode(), 2000u);
    store("com.harlow.SDK", "list", PrefValue::list({PrefValue::number(1)}));

    const struct {
        const char* name;
        uint32_t code;
        uint32_t type;
    } cases[] = {
        {"string", 2000, 1}, {"multi", 2000, 2}, {"u32", 2000, 3},     {"u64", 2000, 3},
        {"binary", 2000, 4}, {"list", 2020, 0},  {"missing", 2008, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t type = 99;
        EXPECT_EQ(entry.getValueType(c.name, &type).getCode(), c.code);
        EXPECT_EQ(type, c.type);
    }
    // A null type pointer answers 2005.
    EXPECT_EQ(entry.getValueType("string", nullptr).getCode(), 2005u);
}

// Numbers are stored signed, so 0xFFFFFFFF is kept as -1 and a 64-bit read gives UINT64_MAX. A
// 32-bit read of 2^40 does not fit and answers 2026 with the default 42. The 64-bit all-ones value
// is -1 as well, so it fits 32 bits and reads as 0xFFFFFFFF. The text "5" is no number.
TEST_F(QDClearEntryTest, NumbersReadBackWhenTheyFit) {
    QDClearEntry entry("software/vantor/SDK", 1);
    ASSERT_EQ(entry.setUInt64("five", 5).getCode(), 2000u);
    ASSERT_EQ(entry.setUInt64("2^40", uint64_t{1} << 40).getCode(), 2000u);
    ASSERT_EQ(entry.setUInt32("all ones 32", 0xFFFFFFFF).getCode(), 2000u);
    ASSERT_EQ(entry.setUInt64("all ones 64", UINT64_MAX).getCode(), 2000u);
    ASSERT_EQ(entry.setString("text", "5").getCode(), 2000u);
    EXPECT_EQ(stored("com.harlow.SDK").at("all ones 32"), PrefValue::number(-1));

    const struct {
        const char* name;
        uint32_t code32;
        uint32_t value32;
        uint32_t code64;
        uint64_t value64;
    } cases[] = {
        {"five", 2000, 5, 2000, 5},
        {"2^40", 2026, 42, 2000, uint64_t{1} << 40},
        {"all ones 32", 2000, 0xFFFFFFFF, 2000, UINT64_MAX},
        {"all ones 64", 2000, 0xFFFFFFFF, 2000, UINT64_MAX},
        {"text", 2026, 42, 2026, 42},
        {"missing", 2008, 42, 2008, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t value32 = 0;
        EXPECT_EQ(entry.getUInt32(c.name, &value32, 42).getCode(), c.code32);
        EXPECT_EQ(value32, c.value32);
        uint64_t value64 = 0;
        EXPECT_EQ(entry.getUInt64(c.name, &value64, 42).getCode(), c.code64);
        EXPECT_EQ(value64, c.value64);
    }
    // A null out pointer answers 2005 for either width.
    EXPECT_EQ(entry.getUInt32("five", nullptr, 0).getCode(), 2005u);
    EXPECT_EQ(entry.getUInt64("five", nullptr, 0).getCode(), 2005u);
}

// A read of another kind answers 2026 and yields the default; a missing value answers 2008, also
// with the default.
TEST_F(QDClearEntryTest, ReadsOfAnotherKindGiveTheDefault) {
    QDClearEntry entry("software/vantor/SDK", 1);
    ASSERT_EQ(entry.setUInt32("number", 1).getCode(), 2000u);
    ASSERT_EQ(entry.setString("text", "\xC3\xA9t\xC3\xA9").getCode(), 2000u);
    ASSERT_EQ(entry.setBinary("binary", QDMemBlock("\x00\x01\x02", 3)).getCode(), 2000u);

    QDString text;
    EXPECT_EQ(entry.getString("text", text, "default").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(entry.getString("number", text, "default").getCode(), 2026u);
    EXPECT_STREQ(text.c_str(), "default");
    EXPECT_EQ(entry.getString("missing", text, "other").getCode(), 2008u);
    EXPECT_STREQ(text.c_str(), "other");
    // A null default yields an empty text.
    EXPECT_EQ(entry.getString("missing", text, nullptr).getCode(), 2008u);
    EXPECT_STREQ(text.c_str(), "");

    const QDMemBlock fallback("\xFF", 1);
    QDMemBlock bytes;
    // Bytes behave the same: another kind gives the fallback and 2026, and a missing value gives
    // the empty default and 2008.
    EXPECT_EQ(entry.getBinary("binary", bytes, fallback).getCode(), 2000u);
    EXPECT_EQ(bytes, QDMemBlock("\x00\x01\x02", 3));
    EXPECT_EQ(entry.getBinary("text", bytes, fallback).getCode(), 2026u);
    EXPECT_EQ(bytes, fallback);
    EXPECT_EQ(entry.getBinary("missing", bytes, QDMemBlock()).getCode(), 2008u);
    EXPECT_EQ(bytes.getSize(), 0u);
}

// Each item is followed by a line feed and the list ends with one more, so [a, b] is stored as
// "a\nb\n\n" and an empty list as a lone "\n".
TEST_F(QDClearEntryTest, MultiStringsAreOneTextEndingInTwoLineFeeds) {
    QDClearEntry entry("software/vantor/SDK", 1);
    QDRegMultiString list;
    list.addItem("a");
    list.addItem("b");
    ASSERT_EQ(entry.setMultiString("list", list).getCode(), 2000u);
    ASSERT_EQ(entry.setMultiString("empty", QDRegMultiString()).getCode(), 2000u);
    ASSERT_EQ(entry.setString("plain", "no line feed").getCode(), 2000u);
    EXPECT_EQ(stored("com.harlow.SDK").at("list"), PrefValue::text("a\nb\n\n"));
    EXPECT_EQ(stored("com.harlow.SDK").at("empty"), PrefValue::text("\n"));

    QDRegMultiString fallback;
    fallback.addItem("fallback");
    QDRegMultiString read;
    // Reading parses that form back: the empty form yields no items and a missing value yields the
    // fallback with 2008.
    EXPECT_EQ(entry.getMultiString("list", read, fallback).getCode(), 2000u);
    EXPECT_EQ(read, list);
    EXPECT_EQ(entry.getMultiString("empty", read, fallback).getCode(), 2000u);
    EXPECT_TRUE(read.getItems().empty());
    EXPECT_EQ(entry.getMultiString("missing", read, fallback).getCode(), 2008u);
    EXPECT_EQ(read, fallback);
    // A stored text that is no multi-string leaves the list as it was.
    EXPECT_EQ(entry.getMultiString("plain", read, QDRegMultiString()).getCode(), 2000u);
    EXPECT_EQ(read, fallback);
}

// An empty text still counts as a value. Deleting an absent value still answers 2000, and both
// unsupported operations answer 2018.
TEST_F(QDClearEntryTest, ValuesComeAndGo) {
    QDClearEntry entry("software/vantor/SDK", 1);
    EXPECT_EQ(entry.valueExists("v").getCode(), 1000u);
    ASSERT_EQ(entry.setString("v", "").getCode(), 2000u);
    EXPECT_EQ(entry.valueExists("v").getCode(), 1001u);
    ASSERT_EQ(entry.deleteValue("v").getCode(), 2000u);
    EXPECT_EQ(entry.valueExists("v").getCode(), 1000u);
    EXPECT_EQ(entry.deleteValue("v").getCode(), 2000u);
    EXPECT_EQ(entry.unsupportedOperationA().getCode(), 2018u);
    EXPECT_EQ(entry.unsupportedOperationB().getCode(), 2018u);
}

TEST_F(QDClearEntryTest, ATextThatIsNotUtf8IsRefusedAndTheValueKept) {
    QDClearEntry entry("software/vantor/SDK", 1);
    ASSERT_EQ(entry.setString("v", "old").getCode(), 2000u);
    // The refused text, not valid UTF-8 as the test name says, and the null text both leave the
    // stored "old" in place.
    EXPECT_EQ(entry.setString("v", "bad \xFF").getCode(), 2034u);
    EXPECT_EQ(entry.setString("v", nullptr).getCode(), 2005u);
    EXPECT_EQ(stored("com.harlow.SDK").at("v"), PrefValue::text("old"));
}

TEST_F(QDClearEntryTest, AFailedWriteIsReported) {
    // A file where the host folder should be: the store cannot make it.
    tree_.writeFile("user/ByHost", "");
    // The store cannot make the host folder, so the write answers 2001, with a text that begins
    // with the store's CRT error 20.
    QDClearEntry entry("software/vantor/SDK", 1);
    const QDResult result = entry.setUInt32("v", 1);
    EXPECT_EQ(result.getCode(), 2001u);
    EXPECT_EQ(std::string(result.getText())
                  .rfind("Method \"PrefStore::update()\" returned CRT error [20]. Not a directory", 0),
              0u)
        << result.getText();
    // Reading the same file then fails with 2001 as well and yields the default 5.
    uint32_t value = 0;
    EXPECT_EQ(entry.getUInt32("v", &value, 5).getCode(), 2001u);
    EXPECT_EQ(value, 5u);
}

TEST_F(QDClearEntryTest, AFolderOthersMayWriteIsRefusedByName) {
    tree_.makeFolder("user");
    // A user folder that all may write (mode 0777) is refused with 2006. The text names that
    // folder, and the store does not create ByHost below it.
    ASSERT_EQ(::chmod(tree_.path("user").c_str(), 0777), 0);
    QDClearEntry entry("software/vantor/SDK", 1);
    const QDResult result = entry.setUInt32("v", 1);
    EXPECT_EQ(result.getCode(), 2006u);
    const std::string text = result.getText();
    EXPECT_EQ(text.rfind("Method \"PrefStore::update()\" returned CRT error [1]. Operation not permitted", 0),
              0u)
        << text;
    EXPECT_NE(text.find("The preferences folder " + tree_.path("user") + " may be written by other users"),
              std::string::npos)
        << text;
    EXPECT_FALSE(std::filesystem::exists(tree_.path("user/ByHost")));
}

// Queued changes are seen at once by any entry of the process while the file still lacks them. n
// reads 2, and gone reads as absent though the file holds it. The refused "bad" text was never
// queued. LastGood exists as a sub-key through the queued values alone.
TEST_F(QDClearEntryTest, ValuesWrittenBehindAreReadAtOnceAndWrittenInOrder) {
    store("com.harlow.SDK", "ConnectionInfo/LastGood/gone", PrefValue::number(1));
    QDClearEntry behind("software/vantor/SDK/ConnectionInfo/LastGood", 1);
    int failures = 0;
    behind.setWriteBehind([&failures](const QDResult& /*failure*/) { ++failures; });
    ASSERT_EQ(behind.setUInt32("n", 1).getCode(), 2000u);
    ASSERT_EQ(behind.setUInt32("n", 2).getCode(), 2000u);
    ASSERT_EQ(behind.setString("t", "text").getCode(), 2000u);
    ASSERT_EQ(behind.deleteValue("gone").getCode(), 2000u);
    EXPECT_EQ(behind.setString("bad", "bad \xFF").getCode(), 2034u);

    // Any entry of the process reads the queued values; the file does not have them yet.
    QDClearEntry reader("com.harlow.SDK/ConnectionInfo", 1);
    std::unique_ptr<QDClearEntry> lastGood(reader.openSubKey("LastGood"));
    uint32_t number = 0;
    EXPECT_EQ(lastGood->getUInt32("n", &number, 0).getCode(), 2000u);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(lastGood->valueExists("gone").getCode(), 1000u);
    EXPECT_EQ(lastGood->valueExists("bad").getCode(), 1000u);
    EXPECT_EQ(reader.subKeyExists("LastGood").getCode(), 1001u);
    EXPECT_EQ(stored("com.harlow.SDK"), (PrefTable{{"ConnectionInfo/LastGood/gone", PrefValue::number(1)}}));

    // A write through carries the queued values before its own: the newer value of "t" stays.
    ASSERT_EQ(reader.setUInt32("through", 3).getCode(), 2000u);
    ASSERT_EQ(behind.setString("t", "newer").getCode(), 2000u);
    const PrefTable written{{"ConnectionInfo/LastGood/n", PrefValue::number(2)},
                            {"ConnectionInfo/LastGood/t", PrefValue::text("text")},
                            {"ConnectionInfo/through", PrefValue::number(3)}};
    EXPECT_EQ(stored("com.harlow.SDK"), written);
    QDClearEntry::writeQueued();
    PrefTable newer = written;
    newer.insert_or_assign("ConnectionInfo/LastGood/t", PrefValue::text("newer"));
    EXPECT_EQ(stored("com.harlow.SDK"), newer);
    EXPECT_EQ(failures, 0);
}

// The first writeQueued fails, so the handler hears of it once and first stays queued. Once the
// obstacle file is removed, the next writeQueued writes first and second together and tells the
// handler nothing more.
TEST_F(QDClearEntryTest, AFailedWriteBehindIsToldAndWrittenWithTheNextValues) {
    // A file where the host folder should be: the store cannot make it.
    tree_.writeFile("user/ByHost", "");
    QDClearEntry behind("software/vantor/SDK", 1);
    std::vector<std::string> failures;
    behind.setWriteBehind([&failures](const QDResult& failure) { failures.push_back(failure.getText()); });
    ASSERT_EQ(behind.setUInt32("first", 1).getCode(), 2000u);
    QDClearEntry::writeQueued();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Method \"PrefStore::update()\" returned CRT error [20]. Not a directory", 0),
              0u)
        << failures[0];

    ASSERT_TRUE(std::filesystem::remove(tree_.path("user/ByHost")));
    ASSERT_EQ(behind.setUInt32("second", 2).getCode(), 2000u);
    QDClearEntry::writeQueued();
    EXPECT_EQ(stored("com.harlow.SDK"),
              (PrefTable{{"first", PrefValue::number(1)}, {"second", PrefValue::number(2)}}));
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(QDClearEntryTest, ADamagedFileIsLoggedAndReadsEmpty) {
    tree_.writeFile("user/ByHost/com.harlow.SDK.host.json", "[{\"key\": ");
    QDClearEntry entry("software/vantor/SDK", 1);
    QDString text;
    // The damaged file is logged once at level 3 and kept under its name plus ".damaged-"; the
    // read then sees no values and answers 2008.
    EXPECT_EQ(entry.getString("v", text, "default").getCode(), 2008u);
    const std::string kept = tree_.path("user/ByHost/com.harlow.SDK.host.json.damaged-");
    ASSERT_EQ(log_.records().size(), 1u);
    EXPECT_EQ(log_.records()[0].level, 3);
    const std::string message = log_.records()[0].message;
    const std::string expected =
        "The preferences of com.harlow.SDK could not be read; the damaged file was kept as " + kept;
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

// Only AuthInfo/Data is copied: Shared already exists in the new domain and keeps "new". The old
// domain is compared with its earlier table to show it is unchanged.
TEST_F(QDClearEntryTest, MigrationCopiesOnlyWhatIsMissing) {
    store("com.vantoronline.SDK", "AuthInfo/Data", PrefValue::text("old secret"));
    store("com.vantoronline.SDK", "Shared", PrefValue::text("old"));
    store("com.harlow.SDK", "Shared", PrefValue::text("new"));
    const PrefTable oldBefore = stored("com.vantoronline.SDK");

    // The old prefix carries a final "." here and none at the second call, and both calls work
    // alike.
    QDClearEntry::migrateProductSettings("SDK", 1, "com.vantoronline.", "com.harlow");
    const PrefTable migrated = {{"AuthInfo/Data", PrefValue::text("old secret")},
                                {"Shared", PrefValue::text("new")}};
    EXPECT_EQ(stored("com.harlow.SDK"), migrated);
    EXPECT_EQ(stored("com.vantoronline.SDK"), oldBefore);

    // Again: nothing is missing, so nothing changes, not even a value set since.
    QDClearEntry entry("software/vantor/SDK/AuthInfo", 1);
    ASSERT_EQ(entry.setString("Data", "changed").getCode(), 2000u);
    // AuthInfo/Data exists now, so the changed value stays and nothing is logged.
    QDClearEntry::migrateProductSettings("SDK", 1, "com.vantoronline", "com.harlow");
    EXPECT_EQ(stored("com.harlow.SDK").at("AuthInfo/Data"), PrefValue::text("changed"));
    EXPECT_TRUE(log_.records().empty());

    // Without a product the prefixes are the domains.
    store("com.vantoronline", "top", PrefValue::number(1));
    // With an empty product the prefixes themselves are the domains.
    QDClearEntry::migrateProductSettings("", 1, "com.vantoronline", "com.harlow");
    EXPECT_EQ(stored("com.harlow"), (PrefTable{{"top", PrefValue::number(1)}}));
}

TEST_F(QDClearEntryTest, MigrationRefusesNamesThatLeaveTheDomain) {
    store("com.vantoronline.SDK", "v", PrefValue::number(1));
    const struct {
        const char* product;
        const char* oldPrefix;
        const char* newPrefix;
        const char* warning;
    } cases[] = {
        {"a.b", "com.vantoronline", "com.harlow", "Invalid product name"},
        {"SDK", "com..vantoronline", "com.harlow", "Invalid old App ID prefix"},
        {"SDK", "com.vantoronline", "com.harlow..", "Invalid new App ID prefix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        log_.clear();
        // Each refused call logs one warning at level 2, naming migrateProductSettings, and copies
        // nothing; the last checks show that neither domain got values.
        QDClearEntry::migrateProductSettings(c.product, 1, c.oldPrefix, c.newPrefix);
        ASSERT_EQ(log_.records().size(), 1u);
        EXPECT_EQ(log_.records()[0].level, 2);
        EXPECT_EQ(log_.records()[0].function,
                  "static void QDClearEntry::migrateProductSettings(const QDString &, TEntry, const QDString "
                  "&, const "
                  "QDString &)");
        EXPECT_EQ(log_.records()[0].message, c.warning);
    }
    EXPECT_TRUE(stored("com.harlow.SDK").empty());
    EXPECT_TRUE(stored("com.harlow.b").empty());
}

// Maker prefixes may differ from each other, and both they and the rests compare in any case. A
// path without a maker prefix answers 2018, even against an equal path.
TEST(QDClearEntry, ComparesProductPaths) {
    const struct {
        const char* a;
        const char* b;
        uint32_t code;
    } cases[] = {
        {"software/vantor/SDK", "Software/Harlow/sdk", 2000},
        {"software/harlowinc/SDK/x", "software/vantor/sdk/X", 2000},
        {"software/vantor/", "software/harlow/", 2000},
        {"software/vantor/SDK", "software/vantor/Other", 2018},
        {"software/vantor/SDK", "SDK", 2018},
        {"SDK", "SDK", 2018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(QDClearEntry::isSameProductPath(c.a, c.b).getCode(), c.code);
    }
}

}  // namespace
