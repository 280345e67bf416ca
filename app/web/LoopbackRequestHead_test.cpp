/*
 * Checks LoopbackRequestHead::parse against a table of heads that are whole, partial, damaged or
 * oversized, then at the exact edge of kMaxBytes. Each case gives the bytes, the expected outcome
 * and the three fields expected afterwards. Empty fields go with every outcome other than
 * kComplete, since parse fills the head in only then.
 */
#include "app/web/LoopbackRequestHead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app::web {
namespace {

using Outcome = LoopbackRequestHead::Outcome;

TEST(LoopbackRequestHeadTest, ReadsTheRequestLineAndHost) {
    struct Case {
        std::string bytes;
        Outcome outcome;
        const char* method;
        const char* target;
        const char* host;
    };
    // Cases worth noting: the second shows Host matched in any letter case, its tab and trailing
    // blank trimmed, and the bytes after the blank line ignored. An absolute target fails because
    // isTarget needs a leading slash. The last case pads past kMaxBytes with no blank line, so no
    // head end lies within the window.
    const std::vector<Case> cases = {
        {"GET /a?code=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", Outcome::kComplete, "GET", "/a?code=1",
         "127.0.0.1:80"},
        {"GET / HTTP/1.0\r\nhOsT:\t127.0.0.1:80 \r\nAccept: */*\r\n\r\nbody", Outcome::kComplete, "GET", "/",
         "127.0.0.1:80"},
        {"POST /x HTTP/1.1\r\nHost: h\r\n\r\n", Outcome::kComplete, "POST", "/x", "h"},
        {"GET / HTTP/1.1\r\nHost: h\r\n", Outcome::kIncomplete, "", "", ""},
        {"", Outcome::kIncomplete, "", "", ""},
        {"GET / HTTP/1.1\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET http://h/ HTTP/1.1\r\nHost: h\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET /a b HTTP/1.1\r\nHost: h\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET / HTTP/2\r\nHost: h\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET /\r\nHost: h\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"G(T / HTTP/1.1\r\nHost: h\r\n\r\n", Outcome::kMalformed, "", "", ""},
        {"GET / HTTP/1.1\r\nHost: h\r\n" + std::string(LoopbackRequestHead::kMaxBytes, 'x'),
         Outcome::kTooLarge, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        LoopbackRequestHead head;
        // ASSERT returns from the test on a wrong outcome, so the field checks below run only
        // where the outcome matched.
        ASSERT_EQ(c.outcome, LoopbackRequestHead::parse(c.bytes, head));
        EXPECT_EQ(c.method, head.method);
        EXPECT_EQ(c.target, head.target);
        EXPECT_EQ(c.host, head.host);
    }
}

// The limit counts the blank line that ends the head: a head ending exactly at 8 KiB is taken, one byte
// more is not.
TEST(LoopbackRequestHeadTest, TakesAHeadUpToItsLimitExactly) {
    const std::string start = "GET / HTTP/1.1\r\nHost: h\r\nX: ";
    // Worked numbers: start is 28 bytes, so the filler is 8192 - 28 - 4 = 8160 and the whole head
    // is exactly 8192 bytes, its blank line ending the window.
    const std::string fits =
        start + std::string(LoopbackRequestHead::kMaxBytes - start.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(LoopbackRequestHead::kMaxBytes, fits.size());
    LoopbackRequestHead head;
    EXPECT_EQ(Outcome::kComplete, LoopbackRequestHead::parse(fits, head));
    const std::string over =
        start + std::string(LoopbackRequestHead::kMaxBytes - start.size() - 3, 'a') + "\r\n\r\n";
    EXPECT_EQ(Outcome::kTooLarge, LoopbackRequestHead::parse(over, head));
}

}  // namespace
}  // namespace app::web
