/*
 * Runs readMozillaProfileList over profiles.ini files written into a fake tree, checking the order
 * of choice and the skip rules case by case. It also checks that a missing list, or a folder or
 * named pipe in its place, is reported as not found with the output emptied.
 */
#include "sockets/jinet/sniff/JMozillaProfileList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/testing/FakeTree.h"

namespace sockets::jinet {
namespace {

class JMozillaProfileListTest : public ::testing::Test {
protected:
    platform::testing::FakeTree tree_;
};

TEST_F(JMozillaProfileListTest, PicksTheProfileInUse) {
    // Reused fragments: a relative profile named "work", and one named "default" in lower case,
    // which the case-blind name comparison still matches.
    const std::string work = "[Profile1]\nName=work\nIsRelative=1\nPath=Profiles/a.work\n";
    const std::string byName = "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/b.default\n";
    const struct {
        const char* name;
        std::string list;
        std::string expected;  // relative to the base folder when it starts without "/"
    } cases[] = {
        {"the profile named default wherever it stands",
         "[General]\nStartWithLastProfile=1\n" + work + byName, "Profiles/b.default"},
        {"without one the first that gives a folder", "[General]\n" + work, "Profiles/a.work"},
        {"a section without IsRelative is skipped",
         "[Profile0]\nName=x\nPath=Profiles/x\n[Profile1]\nName=y\nIsRelative=1\nPath=Profiles/y\n",
         "Profiles/y"},
        {"an empty Path is skipped", "[Profile0]\nName=default\nIsRelative=1\nPath=\n" + work,
         "Profiles/a.work"},
        {"IsRelative=0 takes the Path alone", "[Profile0]\nName=default\nIsRelative=0\nPath=/srv/ff/p\n",
         "/srv/ff/p"},
        {"General is never a profile", "[General]\nName=default\nIsRelative=1\nPath=General\n", ""},
        {"no profile at all", "[General]\nVersion=2\n", ""},
        {"Default=1 before the name default",
         byName + "[Profile2]\nName=other\nIsRelative=1\nPath=Profiles/c.other\nDefault=1\n",
         "Profiles/c.other"},
        {"the install's default before everything",
         byName + "[Profile2]\nName=old\nIsRelative=1\nPath=Profiles/c.old\nDefault=1\n" + work +
             "[InstallE7CF176E110C211B]\nDefault=Profiles/a.work\nLocked=1\n",
         "Profiles/a.work"},
        {"an install default naming no profile is passed over",
         byName + "[Install1]\nDefault=Profiles/gone\n", "Profiles/b.default"},
    };
    // Each case overwrites the same profiles.ini, so no case depends on the file an earlier case
    // left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree_.writeFile("firefox/profiles.ini", c.list);
        // Starting from "stale" shows that the output is cleared, also when no section qualifies.
        QDString path("stale");

        EXPECT_EQ(readMozillaProfileList(QDString(tree_.path("firefox")), path).getCode(), 2000u);

        // Relative expectations are joined to the fake firefox folder, so "Profiles/a.work"
        // becomes <tree>/firefox/Profiles/a.work. An empty or absolute expectation is compared as
        // it stands.
        const std::string expected =
            c.expected.empty() || c.expected[0] == '/' ? c.expected : tree_.path("firefox/" + c.expected);
        EXPECT_EQ(std::string(path.c_str()), expected);
    }
}

TEST_F(JMozillaProfileListTest, WithoutARegularListItIsNotFound) {
    tree_.makeFolder("folder/profiles.ini");
    tree_.makeFolder("fifo");
    // A real named pipe stands where the list should be, so that the non-regular case is covered.
    ASSERT_EQ(::mkfifo(tree_.path("fifo/profiles.ini").c_str(), 0600), 0);
    for (const char* base : {"missing", "folder", "fifo"}) {
        SCOPED_TRACE(base);
        QDString path("stale");
        const QDResult result = readMozillaProfileList(QDString(tree_.path(base)), path);
        EXPECT_EQ(result.getCode(), 2008u);
        EXPECT_NE(std::string(result.getText()).find("Mozilla registry list not found"), std::string::npos);
        EXPECT_EQ(path, "");
    }
}

}  // namespace
}  // namespace sockets::jinet
