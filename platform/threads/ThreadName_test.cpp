#include "platform/threads/ThreadName.h"

#include <gtest/gtest.h>

namespace platform::threads {
namespace {

TEST(ThreadName, SystemNameKeepsFifteenBytesAndWholeCharacters) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Worker", "Worker"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"LogCoordinator(Task)(7)", "LogCoordinator("},
        // "é" is two bytes: at bytes 14-15 it would be split, so it goes whole.
        {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn"},
        // At bytes 13-14 it fits.
        {"abcdefghijklm\xC3\xA9xyz", "abcdefghijklm\xC3\xA9"},
        // A four-byte character over the limit goes whole.
        {"abcdefghijkl\xF0\x9F\x98\x80xyz", "abcdefghijkl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(systemNameOf(c.name), c.expected);
    }
    EXPECT_EQ(systemNameOf(nullptr), "");
}

}  // namespace
}  // namespace platform::threads
