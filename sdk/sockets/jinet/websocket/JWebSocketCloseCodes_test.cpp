/*
 * Checks the close status table entry by entry, statuses outside it included, and the ranges a
 * peer may send, at and just past each edge.
 */
#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace sockets::jinet {
namespace {

// Each row gives the expected numeric code and the full text, so a change to the table or to its
// wording fails here.
TEST(JWebSocketCloseCodesTest, EveryStatusMapsToItsResult) {
    struct Case {
        uint16_t status;
        QDResultCode code;
        const char* text;
    };
    const Case cases[] = {
        {1000, 2014, "WebSocket closed by peer with reason=1000"},
        {1001, 2035, "WebSocket closed by peer with reason=1001"},
        {1002, 2025, "WebSocket closed by peer with reason=1002"},
        {1003, 2017, "WebSocket closed by peer with reason=1003"},
        {1007, 2034, "WebSocket closed by peer with reason=1007"},
        {1008, 2022, "WebSocket closed by peer with reason=1008"},
        {1009, 2033, "WebSocket closed by peer with reason=1009"},
        {1010, 2025, "WebSocket closed by peer with reason=1010"},
        {1011, 2020, "WebSocket closed by peer with reason=1011"},
        {0, 2001, "WebSocket closed by peer with no close reason"},
        {1004, 2001, "WebSocket closed by peer with unexpected reason=1004"},
        {1005, 2001, "WebSocket closed by peer with unexpected reason=1005"},
        {1006, 2001, "WebSocket closed by peer with unexpected reason=1006"},
        {4000, 2001, "WebSocket closed by peer with unexpected reason=4000"},
        {65535, 2001, "WebSocket closed by peer with unexpected reason=65535"},
    };
    // SCOPED_TRACE tags each failure with the status of the case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QDResult reason = webSocketCloseReason(c.status);
        EXPECT_EQ(reason.getCode(), c.code);
        EXPECT_STREQ(reason.getText(), c.text);
    }
}

TEST(JWebSocketCloseCodesTest, StatusesAPeerMaySend) {
    // The ends of the allowed ranges (1000, 1014, 3000 and 4999) plus points inside them.
    for (const uint16_t allowed : {1000, 1003, 1007, 1011, 1014, 3000, 4999}) {
        EXPECT_TRUE(isWebSocketCloseStatusAllowed(allowed)) << allowed;
    }
    // Just outside each range: 999, 1004, 1015, 2999 and 5000. It also tests 1005 and 1006 from
    // the reserved gap, and 0 and 65535 at the type's ends.
    for (const uint16_t refused : {0, 999, 1004, 1005, 1006, 1015, 1016, 2999, 5000, 65535}) {
        EXPECT_FALSE(isWebSocketCloseStatusAllowed(refused)) << refused;
    }
}

}  // namespace
}  // namespace sockets::jinet
