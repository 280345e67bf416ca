/*
 * Checks InfoPropertyList::parse against two tables: texts that do parse, each with what
 * "CFBundleVersion" then gives, and texts that give no list at all. Each case runs under
 * SCOPED_TRACE, so a failing expectation names its case.
 */
#include "app/telemetry/InfoPropertyList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace app::telemetry {
namespace {

// An XML property list as the system writes it, around the dictionary's entries.
std::string propertyListWith(const std::string& entries) {
    // The XML declaration and DOCTYPE come before the root. The first table's cases must parse,
    // which shows that the parser passes over both and starts its depth count at "plist".
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

TEST(InfoPropertyListTest, ReadsTheStringEntriesOfTheTopDictionary) {
    // Every case here must parse. Only the value found for "CFBundleVersion" differs from case to
    // case.
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> version;  // of "CFBundleVersion"; none for a list without it
    } cases[] = {
        {"a string", propertyListWith("<key>CFBundleVersion</key><string>16.10</string>"), "16.10"},
        {"entities and CDATA",
         propertyListWith("<key>CFBundleVersion</key><string>16&amp;<![CDATA[<10>]]></string>"), "16&<10>"},
        {"an empty string", propertyListWith("<key>CFBundleVersion</key><string></string>"), ""},
        {"the last of a repeated key",
         propertyListWith("<key>CFBundleVersion</key><string>1</string>"
                          "<key>CFBundleVersion</key><string>2</string>"),
         "2"},
        {"a number is no string", propertyListWith("<key>CFBundleVersion</key><integer>16</integer>"),
         std::nullopt},
        {"a key without value", propertyListWith("<key>CFBundleVersion</key>"), std::nullopt},
        {"a key of a value of another kind before a string",
         propertyListWith("<key>CFBundleVersion</key><array><string>1</string></array><string>2</string>"),
         std::nullopt},
        {"nested dictionaries are passed over",
         propertyListWith("<key>Inner</key><dict><key>CFBundleVersion</key><string>9</string></dict>"),
         std::nullopt},
        {"only the first dictionary",
         "<plist><dict></dict><dict><key>CFBundleVersion</key><string>9</string></dict></plist>",
         std::nullopt},
    };
    // Take "a key of a value of another kind before a string". The key is set, and then the
    // "array" at depth 3 resets it. The inner "string" at depth 4 is ignored. The later "string"
    // at depth 3 finds no key, so nothing is stored. In "only the first dictionary", closing the
    // first "dict" clears inDictionary for good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InfoPropertyList> list = InfoPropertyList::parse(c.text);
        // ASSERT_TRUE returns from the whole test function, so a failing case also skips every
        // case after it.
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->text("CFBundleVersion"), c.version);
    }
}

// Each text here makes parse give none.
TEST(InfoPropertyListTest, AnythingElseIsNoPropertyList) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a binary property list", std::string("bplist00\xd1\x01\x02", 11)},
        {"broken XML", "<plist><dict><key>CFBundleVersion</key><string>1</dict></plist>"},
        {"another root", "<html><dict></dict></html>"},
        {"a root without dictionary", "<plist><array></array></plist>"},
        {"a root with nothing", "<plist/>"},
        {"invalid UTF-8", "<plist><dict><key>\xff</key><string>1</string></dict></plist>"},
        {"text after the root", "<plist><dict/></plist>trailing"},
    };
    // "another root" fails on the root's name. "a root with nothing" never sets sawDictionary.
    // Invalid UTF-8 and text after the root are rejected by GMarkup, so parse itself returns
    // false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(InfoPropertyList::parse(c.text).has_value());
    }
}

}  // namespace
}  // namespace app::telemetry
