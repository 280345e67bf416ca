/*
 * Checks how JoinLinkMarker derives its marker from web hosts, and how it finds the marker and a
 * meeting identifier in text.
 */
#include "app/outlook/JoinLinkMarker.h"

#include <gtest/gtest.h>

namespace app::outlook {
namespace {

// Names lose their first label ("meet.eu.palvo.example" keeps "eu.palvo.example"). Single-label
// hosts and IPv4 or bracketed IPv6 addresses stay whole, ports included.
TEST(JoinLinkMarkerTest, MarkerFromTheWebHost) {
    const struct {
        const char* webHost;
        const char* marker;
    } cases[] = {
        {"www.palvo.example", "palvo.example/join/"},
        {"meet.eu.palvo.example", "eu.palvo.example/join/"},
        {"www.palvo.example:8443", "palvo.example:8443/join/"},
        {"palvo", "palvo/join/"},
        {"localhost:8443", "localhost:8443/join/"},
        {"[::1]:8443", "[::1]:8443/join/"},
        // An IPv4 address is taken whole: "0.0.1:8443/join/" would also be in "https://10.0.0.1:8443/join/".
        {"127.0.0.1:8443", "127.0.0.1:8443/join/"},
        {"192.0.2.7", "192.0.2.7/join/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.webHost);
        EXPECT_EQ(c.marker, JoinLinkMarker(c.webHost).text());
    }
}

TEST(JoinLinkMarkerTest, MarkerAndMeetingIdentifierInText) {
    const JoinLinkMarker marker("www.palvo.example");
    const struct {
        const char* name;
        const char* text;
        bool holdsMarker;
        std::optional<std::string> meetingId;
    } cases[] = {
        {"a join link", "Join: https://www.palvo.example/join/123456789\nBye", true, "123456789"},
        {"two links: the first wins", "palvo.example/join/111 and palvo.example/join/222", true, "111"},
        {"digits end at the first other character", "palvo.example/join/123abc456", true, "123"},
        {"the marker in another case", "https://WWW.Palvo.Example/JOIN/987", false, "987"},
        {"the marker without digits", "https://www.palvo.example/join/abc", true, std::nullopt},
        {"the marker at the end", "https://www.palvo.example/join/", true, std::nullopt},
        {"an empty marker, then a link", "palvo.example/join/ then palvo.example/join/42", true, "42"},
        {"a look-alike domain", "https://www.palvoXexample/join/666", false, std::nullopt},
        {"another service", "https://www.other.example/join/123", false, std::nullopt},
        {"nothing", "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.holdsMarker, marker.isIn(c.text));
        // No match, or only matches without digits, gives none rather than an empty string.
        EXPECT_EQ(c.meetingId, marker.meetingIdIn(c.text));
    }
}

}  // namespace
}  // namespace app::outlook
