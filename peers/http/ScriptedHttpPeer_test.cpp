#include "peers/http/ScriptedHttpPeer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace peers {
namespace {

std::vector<std::string> sentPieces(const PeerScript& script) {
    std::vector<std::string> pieces;
    for (const PeerAction& action : script) {
        if (action.kind == PeerAction::Kind::Send) {
            pieces.push_back(action.bytes);
        }
    }
    return pieces;
}

TEST(ScriptedHttpPeer, RespondWithCutsAtAscendingSplitsInsideTheBytes) {
    struct Case {
        std::vector<size_t> splits;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {{}, {"abcdef"}},
        {{1, 3}, {"a", "bc", "def"}},
        {{0, 2, 2, 6, 9}, {"ab", "cdef"}},  // empty pieces and offsets past the end skipped
        {{4, 2}, {"abcd", "ef"}},           // an offset out of order skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.splits));
        const PeerScript script = respondWith("abcdef", c.splits, true);
        EXPECT_EQ(script.front().kind, PeerAction::Kind::AwaitRequest);
        EXPECT_EQ(script.back().kind, PeerAction::Kind::Close);
        EXPECT_EQ(sentPieces(script), c.pieces);
    }
    EXPECT_EQ(respondWith("abc").back().kind, PeerAction::Kind::Send);
}

}  // namespace
}  // namespace peers
