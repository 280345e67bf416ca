/*
 * Tests generateWebSocketRandomData: a draw of count bytes fills an empty block to count bytes,
 * replaces only the first count bytes of a longer block, and two draws of 16 bytes come out
 * different.
 */
#include "sockets/jinet/websocket/JWebSocketRandomDataGenerator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qdrt/memory/QDMemBlock.h"

namespace sockets::jinet {
namespace {

TEST(JWebSocketRandomDataGeneratorTest, WritesTheCountAtTheStartAndKeepsTheRest) {
    QDMemBlock empty;
    ASSERT_EQ(generateWebSocketRandomData(4, empty).getCode(), QDError::eNoError);
    EXPECT_EQ(empty.getSize(), 4u);

    const uint8_t tail[] = {0xEE, 0xEE, 0xEE, 0xEE};
    QDMemBlock longer(tail, sizeof(tail));
    // This leaves eight bytes, the tail twice over. A draw of four may replace only the first
    // four, so the size stays 8 and bytes 4 to 7 still match the tail.
    ASSERT_EQ(longer.write(tail, sizeof(tail), 4).getCode(), QDError::eNoError);
    ASSERT_EQ(generateWebSocketRandomData(4, longer).getCode(), QDError::eNoError);
    ASSERT_EQ(longer.getSize(), 8u);
    EXPECT_EQ(std::memcmp(longer.getData() + 4, tail, sizeof(tail)), 0);
}

TEST(JWebSocketRandomDataGeneratorTest, CallsDrawDifferentBytes) {
    // 16 bytes, so that two equal draws would mean a broken generator rather than chance.
    QDMemBlock first;
    QDMemBlock second;
    ASSERT_EQ(generateWebSocketRandomData(16, first).getCode(), QDError::eNoError);
    ASSERT_EQ(generateWebSocketRandomData(16, second).getCode(), QDError::eNoError);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace sockets::jinet
