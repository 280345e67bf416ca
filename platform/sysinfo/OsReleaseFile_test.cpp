/*
 * Tests parseOsReleaseField on hand-written contents covering quoting, escapes, comments, repeated
 * and look-alike keys and empty input. It then reads ID from the machine's own file, and a field
 * that cannot exist.
 */
#include "platform/sysinfo/OsReleaseFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace platform::sysinfo {
namespace {

TEST(OsReleaseFile, ReadsAFieldAsTheShellWouldAssignIt) {
    const struct {
        const char* name;
        const char* content;
        std::optional<std::string> versionId;
    } cases[] = {
        {"Debian's file",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\nID=debian\n",
         "12"},
        {"unquoted, no final newline", "ID=ubuntu\nVERSION_ID=22.04", "22.04"},
        {"single quotes keep backslashes", "VERSION_ID='3.18\\$'\n", "3.18\\$"},
        {"escapes in double quotes", "VERSION_ID=\"a\\\"b\\\\c\\$d\\`e\\nf\"\n", "a\"b\\c$d`e\\nf"},
        {"the last assignment wins", "VERSION_ID=1\nVERSION_ID=2\n", "2"},
        {"blank lines, comments and spaces", "\n# VERSION_ID=9\n  VERSION_ID=7  \r\n", "7"},
        {"a longer or shorter key is another field", "VERSION_ID_LIKE=5\nVERSION=6\n", std::nullopt},
        {"a lone quote stays", "VERSION_ID=\"\n", "\""},
        {"an empty value", "VERSION_ID=\n", ""},
        {"absent", "ID=arch\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two std::optional values compare equal only when both are empty or both hold the same
        // string, so the nullopt cases also prove that nothing was found.
        EXPECT_EQ(parseOsReleaseField(c.content, "VERSION_ID"), c.versionId);
    }
}

TEST(OsReleaseFile, TheMachinesFileNamesItsSystem) {
    std::string id = "untouched";
    const int error = readOsReleaseField("ID", id);
    // The test is skipped rather than failed on a system that has neither file.
    if (error == ENOENT) {
        GTEST_SKIP() << "this machine has no os-release file";
    }
    ASSERT_EQ(error, 0);
    EXPECT_FALSE(id.empty());
    // Shows that the value was written into id, not merely that some string was non-empty.
    EXPECT_NE(id, "untouched");
    std::string unknown = "untouched";
    // An absent field gives ENOENT and leaves out as it was.
    EXPECT_EQ(readOsReleaseField("NO_SUCH_FIELD_HERE", unknown), ENOENT);
    EXPECT_EQ(unknown, "untouched");
}

}  // namespace
}  // namespace platform::sysinfo
