#include "sockets/jinet/utility/JIniParser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/testing/FakeTree.h"

namespace sockets::jinet {
namespace {

// Every section as "[name]" followed by its entries as "key=value", joined by "|".
std::string describe(const JIniParser& parser) {
    std::string text;
    for (const JIniSection& section : parser.getSections()) {
        text += std::string(text.empty() ? "" : "|") + "[" + section.getName().c_str() + "]";
        for (const JIniEntry& entry : section.getEntries()) {
            text += std::string("|") + entry.key.c_str() + "=" + entry.value.c_str();
        }
    }
    return text;
}

class JIniParserTest : public ::testing::Test {
protected:
    std::string parse(const std::string& content) {
        tree_.writeFile("list.ini", content);
        JIniParser parser;
        parser.parse(QDString(tree_.path("list.ini")));
        return describe(parser);
    }

    platform::testing::FakeTree tree_;
};

TEST_F(JIniParserTest, ReadsSectionsAndEntries) {
    const std::string longLine = "Long=" + std::string(5000, 'x');
    const struct {
        const char* name;
        std::string content;
        std::string expected;
    } cases[] = {
        {"plain", "[A]\nk=v\n[B]\nx=1\n", "[A]|k=v|[B]|x=1"},
        {"blanks around key and value", "[A]\n  key = value  \r\n", "[A]|key=value"},
        {"comment after a value", "[A]\nkey = value ; note\n", "[A]|key=value"},
        {"comment line", "; all of it\n[A]\n", "[A]"},
        {"a quote before the semicolon keeps the line", "[A]\nk=\"a;b\" ; c\n", "[A]|k=\"a;b\" ; c"},
        {"an escaped quote does not", "[A]\nk=a\\\";b\n", "[A]|k=a\\\""},
        {"a quote in the first column counts", "[A]\n\"k=a;b\n", "[A]|\"k=a;b"},
        {"header without a closing bracket", "[Profile0 x\nk=v\n", "[Profile0 x]|k=v"},
        {"text after the closing bracket", "[A] tail\n", "[A]"},
        {"entries before the first section", "k=v\n[A]\n", "[A]"},
        {"line without equals", "[A]\njunk\nk=\n", "[A]|k="},
        {"only the first equals splits", "[A]\nk=a=b\n", "[A]|k=a=b"},
        {"same name twice stays two sections", "[A]\nk=1\n[a]\nk=2\n", "[A]|k=1|[a]|k=2"},
        {"no final line feed", "[A]\nk=v", "[A]|k=v"},
        {"a line over 4 KiB is skipped", "[A]\n" + longLine + "\nk=v\n", "[A]|k=v"},
        {"a zero byte ends the line", "[A]\nkey " + std::string(3, '\0') + "= value\nk=v\n", "[A]|k=v"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.content), c.expected);
    }
}

TEST_F(JIniParserTest, LooksUpWithoutRegardToCaseFirstMatchWinning) {
    tree_.writeFile("list.ini",
                    "[General]\nStartWithLastProfile=1\n[Profile0]\nName=a\nname=b\nIsRelative=1x\n"
                    "Bad=x\n[profile0]\nName=c\n");
    JIniParser parser;
    parser.parse(QDString(tree_.path("list.ini")));
    QDString text;
    int32_t number = 0;

    EXPECT_TRUE(parser.getString("PROFILE0", "NAME", "d", text));
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(parser.getInt("profile0", "isrelative", 7, number));
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(parser.getInt("Profile0", "Bad", 7, number));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(parser.getString("Profile0", "Path", "none", text));
    EXPECT_EQ(text, "none");
    EXPECT_FALSE(parser.getString("Profile9", "Name", "none", text));
    EXPECT_EQ(text, "none");
    EXPECT_FALSE(parser.getInt("Profile9", "Name", 3, number));
    EXPECT_EQ(number, 3);
}

// Beyond 1 MiB the rest and the line cut there are dropped, so a cut value is never taken.
TEST_F(JIniParserTest, ReadsOnlyTheFirstMebibyte) {
    std::string content = "[A]\n";
    const std::string line = "k=" + std::string(998, 'v') + "\n";
    while (content.size() + line.size() <= JIniParser::kMaxFileSize) {
        content += line;
    }
    const size_t whole = (content.size() - 4) / line.size();
    content += "cut=" + std::string(2 * line.size(), 'c') + "\n[B]\n";
    tree_.writeFile("list.ini", content);
    JIniParser parser;

    parser.parse(QDString(tree_.path("list.ini")));

    ASSERT_EQ(parser.getSections().size(), 1u);
    EXPECT_EQ(parser.getSections()[0].getEntries().size(), whole);
}

TEST_F(JIniParserTest, AnythingButARegularFileGivesNothing) {
    tree_.makeFolder("folder");
    ASSERT_EQ(::mkfifo(tree_.path("fifo").c_str(), 0600), 0);
    for (const char* name : {"missing", "folder", "fifo"}) {
        SCOPED_TRACE(name);
        JIniParser parser;
        parser.parse(QDString(tree_.path(name)));
        EXPECT_TRUE(parser.getSections().empty());
    }
}

}  // namespace
}  // namespace sockets::jinet
