/*
 * Checks that the pass-through crypto agent returns exactly the input bytes in both directions,
 * whatever the output block held before. A table of the two directions is crossed with a table of
 * cases, each giving the input and the prior output. The directions are wrapped as std::function
 * so both share one signature. Each pair runs on a fresh agent and block, traced by both names.
 */
#include "comm/oauth/state/NullPersistCryptoAgent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {
namespace {

using Transform = std::function<QDResult(NullPersistCryptoAgent&, const uint8_t*, size_t, QDMemBlock&)>;

// Both directions answer the same: the input bytes, exactly, whatever the output block held before.
TEST(NullPersistCryptoAgent, HandsBackExactlyTheInputInBothDirections) {
    const struct {
        const char* name;
        Transform transform;
    } directions[] = {
        {"encrypt", [](NullPersistCryptoAgent& agent, const uint8_t* data, size_t size,
                       QDMemBlock& out) { return agent.encrypt(data, size, out); }},
        {"decrypt", [](NullPersistCryptoAgent& agent, const uint8_t* data, size_t size,
                       QDMemBlock& out) { return agent.decrypt(data, size, out); }},
    };
    const struct {
        const char* name;
        std::vector<uint8_t> input;
        std::vector<uint8_t> outBefore;
    } cases[] = {
        {"nothing into nothing", {}, {}},
        {"nothing into a used block", {}, {9, 9, 9}},
        {"a block that must grow", {0x00, 0x4f, 0x41, 0xff, 0x01}, {7}},
        {"a longer block, written from offset 0", {1, 2, 3}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"a block of the same size", {0xde, 0xad}, {0xbe, 0xef}},
    };
    for (const auto& direction : directions) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(direction.name) + ": " + testCase.name);
            NullPersistCryptoAgent agent;
            QDMemBlock out(testCase.outBefore.data(), testCase.outBefore.size());
            // Set before the call so the check below shows that the agent leaves the caller's
            // secure flag as it was.
            out.setSecure(true);

            const QDResult result =
                direction.transform(agent, testCase.input.data(), testCase.input.size(), out);

            EXPECT_EQ(result.getCode(), QDError::eNoError);
            // Comparing whole vectors also checks the size: a 10-byte block given 3 bytes must
            // shrink to 3 and not keep its trailing 9s.
            EXPECT_EQ(std::vector<uint8_t>(out.getData(), out.getData() + out.getSize()), testCase.input);
            EXPECT_TRUE(out.isSecure());
        }
    }
}

}  // namespace
}  // namespace comm::http::auth
