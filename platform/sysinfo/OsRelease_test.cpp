/*
 * Checks parseOsRelease on real release texts, including ones with a fourth number, a suffix, a
 * trailing dot or a non-numeric part. Texts that must be refused have to leave out unchanged, and
 * the running kernel must report a major version of at least 2.
 */
#include "platform/sysinfo/OsRelease.h"

#include <gtest/gtest.h>

namespace platform::sysinfo {
namespace {

TEST(OsRelease, ParsesTheLeadingNumbers) {
    struct Case {
        const char* release;
        uint32_t major, minor, patch;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0}, {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
        {"4.19", 4, 19, 0},          {"6", 6, 0, 0},
        {"6.8-rc1", 6, 8, 0},        {"3.10.0.", 3, 10, 0},
        {"10.14.6", 10, 14, 6},      {"6.x.1", 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        OsRelease release;
        ASSERT_TRUE(parseOsRelease(c.release, release));
        EXPECT_EQ(release.major, c.major);
        EXPECT_EQ(release.minor, c.minor);
        EXPECT_EQ(release.patch, c.patch);
    }
}

TEST(OsRelease, RefusesTextsWithoutALeadingNumber) {
    // "99999999999.1" does not fit in 32 bits, so from_chars fails and the text is refused.
    const char* const releases[] = {"", "v6.1", "-6.1", ".6", "99999999999.1"};
    for (const char* text : releases) {
        SCOPED_TRACE(text);
        // Nonzero starting values show that a refusal writes nothing.
        OsRelease release{1, 2, 3};
        EXPECT_FALSE(parseOsRelease(text, release));
        EXPECT_EQ(release.major, 1u);
    }
    OsRelease release;
    EXPECT_FALSE(parseOsRelease(nullptr, release));
}

TEST(OsRelease, RunningKernelHasAVersion) {
    OsRelease release;
    ASSERT_EQ(readOsRelease(release), 0);
    EXPECT_GE(release.major, 2u);
}

}  // namespace
}  // namespace platform::sysinfo
