/*
 * Checks that the factory reports service id 121 and that each call puts a new, distinct
 * JFakeSslConnectorStage into out, whatever identifier and host it is given.
 */
#include "sockets/jinet/interface/JFakeSslConnectorFactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/connect/JDirectReconnectorStage.h"
#include "sockets/jinet/connect/JFakeSslConnectorStage.h"

namespace sockets::jinet {
namespace {

TEST(JFakeSslConnectorFactory, MakesANewImitationStageWithoutIdentityOrHost) {
    JFakeSslConnectorFactory factory;
    EXPECT_EQ(factory.getServiceId(), 121u);

    // Whatever out held is replaced.
    JConnectorStageBasePtr first = std::make_shared<JDirectReconnectorStage>();
    JConnectorStageBasePtr second;
    ASSERT_EQ(factory.createConnectorStage(QDMemBlock(), QDString(""), first).getCode(), 2000u);
    ASSERT_EQ(
        factory.createConnectorStage(QDMemBlock("0123456789abcdef", 16), QDString("server.test"), second)
            .getCode(),
        2000u);
    // first started out holding a JDirectReconnectorStage, so this cast shows that out was
    // replaced rather than kept.
    ASSERT_NE(std::dynamic_pointer_cast<JFakeSslConnectorStage>(first), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<JFakeSslConnectorStage>(second), nullptr);
    EXPECT_NE(first, second);
    // 0x8 is the path bit this stage type reports.
    EXPECT_EQ(first->getPathBit(), 0x8u);
}

}  // namespace
}  // namespace sockets::jinet
