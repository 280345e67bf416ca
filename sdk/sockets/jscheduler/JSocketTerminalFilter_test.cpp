/*
 * Checks that the terminal filter holds each direction to its own throttle. A client writes under
 * an output quota of 3 and a server reads under an input quota of 4. Each side stops at its
 * allowance, and each throttle is charged only for the bytes that actually moved.
 */
#include "sockets/jscheduler/JSocketTerminalFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JStreamThrottle.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jscheduler {
namespace {

TEST(JSocketTerminalFilterTest, ThrottledDirectionsMoveOnlyTheirAllowance) {
    const JLoopbackPair pair = JLoopback::connect();
    const auto output = std::make_shared<JStreamThrottle>();
    const auto input = std::make_shared<JStreamThrottle>();
    output->setQuota(3);
    input->setQuota(4);
    pair.client->setOutputThrottle(output);
    pair.server->setInputThrottle(input);
    EXPECT_EQ(pair.client->getOutputThrottle(), output);
    EXPECT_EQ(pair.client->getInputThrottle(), nullptr);

    const std::string hello = "hello";
    uint64_t written = 0;
    ASSERT_EQ(
        pair.client->write(reinterpret_cast<const uint8_t*>(hello.data()), hello.size(), &written).getCode(),
        2000u);
    // Of the 5 bytes asked for, the allowance lets 3 through; consuming those 3 uses up the quota,
    // so the throttle reports closed.
    EXPECT_EQ(written, 3u);
    EXPECT_FALSE(output->isOpen());
    const QDResult closed = pair.client->write(reinterpret_cast<const uint8_t*>(hello.data()), 2, &written);
    // A throttle that allows nothing gives eTimeout before any system call, so the result has no
    // text and nothing moved.
    EXPECT_EQ(closed.getCode(), 2024u);
    EXPECT_TRUE(closed.isTextEmpty());
    EXPECT_EQ(written, 0u);

    pair.client->clearOutputThrottle();
    ASSERT_EQ(pair.client->write(reinterpret_cast<const uint8_t*>(hello.data()) + 3, 2, &written).getCode(),
              2000u);
    JLoopback::waitForBytes(*pair.server, 5);

    uint8_t buffer[16] = {};
    uint64_t got = 0;
    ASSERT_EQ(pair.server->read(buffer, sizeof buffer, &got).getCode(), 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "hell");
    EXPECT_EQ(pair.server->read(buffer, sizeof buffer, &got).getCode(), 2024u);
    // The 5 bytes arrived, but quota 4 let only "hell" out; the second read stopped at the
    // throttle.
    EXPECT_EQ(pair.server->getBytesAvailable(), 1u) << "the throttle stopped the read before the system call";

    input->resetPeriod();
    ASSERT_EQ(pair.server->read(buffer, sizeof buffer, &got).getCode(), 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "o");
    // After the reset the allowance is 4 again; reading "o" charged 1, leaving 3 even for a
    // request of 100.
    EXPECT_EQ(input->getAllowance(100, nullptr), 3u) << "only what was read counts";
}

}  // namespace
}  // namespace sockets::jscheduler
