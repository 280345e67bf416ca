/*
 * Runs assignFromResponse over one response under each status in turn. It shows which header
 * fields become challenges and that the fields the method does not own keep their values.
 */
#include "sockets/jinet/connect/JSpecExtra.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jinet {
namespace {

// Converts the challenge texts so gtest can compare and print whole vectors.
std::vector<std::string> texts(const std::vector<QDString>& values) {
    std::vector<std::string> out;
    for (const QDString& value : values) {
        out.emplace_back(value.c_str());
    }
    return out;
}

TEST(JSpecExtra, AssignFromResponseTakesTheChallengesOfTheStatus) {
    // Names differ in case, and one only starts with a challenge name, so matching must ignore
    // case yet compare whole names. The two kinds are interleaved to check field order.
    const std::vector<std::pair<const char*, const char*>> fields = {
        {"www-authenticate", "Basic realm=\"server\""},
        {"Proxy-Authenticate", "NTLM"},
        {"Content-Length", "0"},
        {"WWW-Authenticate", "Negotiate"},
        {"PROXY-AUTHENTICATE", "Basic realm=\"proxy\""},
        {"Proxy-Authenticate-Info", "not a challenge"},
    };
    const struct {
        uint32_t status;
        uint32_t expectedStatus;
        std::vector<std::string> challenges;
    } cases[] = {
        {407, 407, {"NTLM", "Basic realm=\"proxy\""}},
        {401, 401, {"Basic realm=\"server\"", "Negotiate"}},
        {200, 0, {}},
        {403, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        jhttp::JHttpResponse response;
        response.setStatusLine(c.status, QDString("HTTP/1.1"), QDString("Reason"));
        for (const auto& field : fields) {
            response.addHeader(field.first, field.second);
        }
        // Pre-filled with a status and a challenge, so the expectations show both are replaced, or
        // cleared for 200 and 403, rather than appended to.
        JSpecExtra extra;
        extra.verified = true;
        extra.socketFlags = 0x12;
        extra.pingTimes = {5, 7};
        extra.status = 401;
        extra.challenges = {QDString("earlier")};

        extra.assignFromResponse(response);

        EXPECT_EQ(extra.status, c.expectedStatus);
        EXPECT_EQ(texts(extra.challenges), c.challenges);
        EXPECT_TRUE(extra.verified);
        EXPECT_EQ(extra.socketFlags, 0x12u);
        EXPECT_EQ(extra.pingTimes, (std::vector<uint32_t>{5, 7}));
    }
}

}  // namespace
}  // namespace sockets::jinet
