/*
 * Tests the factory over a real client context manager that trusts the test root. The service id
 * is 122, and every call yields a distinct JSslConnectorStage, even with an empty server id and
 * host name. A manager left unset makes the call fail with 2021 and "Error returned", and empties
 * the out stage.
 */
#include "sockets/jinet/interface/JSslConnectorFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jinet/connect/JDirectReconnectorStage.h"
#include "sockets/jinet/connect/JSslConnectorStage.h"
#include "sockets/linksec/testing/CBareConnMgrTestPeer.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using linksec::stream::openssl::CBareConnMgrTestPeer;

TEST(JSslConnectorFactory, MakesOneTlsStagePerConnectionOfItsManager) {
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    const auto manager = linksec::testing::clientManager(
        linksec::testing::pemBundle({qdtest::TestCertificateSet::instance().root.get()}));
    ASSERT_NE(manager, nullptr);
    JSslConnectorFactory factory(manager);
    EXPECT_EQ(factory.getServiceId(), 122u);

    JConnectorStageBasePtr first;
    JConnectorStageBasePtr second;
    // A 16-byte server identifier, against the empty one in the second call.
    ASSERT_EQ(factory.createConnectorStage(QDMemBlock("0123456789abcdef", 16), QDString("server.test"), first)
                  .getCode(),
              2000u);
    ASSERT_EQ(factory.createConnectorStage(QDMemBlock(), QDString(""), second).getCode(), 2000u);
    ASSERT_NE(std::dynamic_pointer_cast<JSslConnectorStage>(first), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<JSslConnectorStage>(second), nullptr);
    EXPECT_NE(first, second);
    // Stages made by this factory report path bit 0x10.
    EXPECT_EQ(first->getPathBit(), 0x10u);
}

TEST(JSslConnectorFactory, TheManagersRefusalLeavesNoStage) {
    JSslConnectorFactory factory(CBareConnMgrTestPeer::makeUnset());
    // Whatever out held goes.
    JConnectorStageBasePtr stage = std::make_shared<JDirectReconnectorStage>();
    const QDResult made = factory.createConnectorStage(QDMemBlock(), QDString("server.test"), stage);
    // The manager's failure code passes through unchanged.
    EXPECT_EQ(made.getCode(), 2021u);
    EXPECT_NE(std::string(made.getText()).find("Error returned"), std::string::npos) << made.getText();
    EXPECT_EQ(stage, nullptr);
}

}  // namespace
}  // namespace sockets::jinet
