#include "sockets/jinet/interface/JSpecProviderBroker.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JRecordingServices.h"
#include "sockets/jinet/interface/testing/JSpecProviderBrokerTestPeer.h"

namespace sockets::jinet {
namespace {

using testing::JIdleSpecProviderCreator;

TEST(JSpecProviderBroker, KeepsTheFirstCreatorOfEachIdFrom100To107) {
    JSpecProviderBroker broker;
    const struct {
        int32_t id;
        uint32_t code;
    } cases[] = {{99, 2018}, {100, 2000}, {104, 2000}, {107, 2000}, {108, 2018}, {-100, 2018}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto creator = std::make_shared<JIdleSpecProviderCreator>(static_cast<uint32_t>(c.id));
        EXPECT_EQ(broker.registerCreator(c.id, creator).getCode(), c.code);
        EXPECT_EQ(broker.getCreator(c.id), c.code == 2000 ? creator : nullptr);
    }
    const IConnectionSpecProviderCreatorPtr first = broker.getCreator(104);
    EXPECT_EQ(broker.registerCreator(104, std::make_shared<JIdleSpecProviderCreator>(104)).getCode(), 2009u);
    EXPECT_EQ(broker.getCreator(104), first);
    EXPECT_EQ(broker.registerCreator(105, nullptr).getCode(), 2005u);
    EXPECT_EQ(broker.getCreator(105), nullptr);
}

TEST(JSpecProviderBroker, ShutdownForgetsTheConfigurationAndTheStore) {
    JSpecProviderBroker broker;
    JInetConfig config;
    JConnectionSpecStore specStore;
    JConnectionSpecStore* const store = &specStore;
    const auto provider = std::make_shared<JAuthProvider>();
    broker.setConfig(&config);
    broker.setSpecStore(store);
    broker.setAuthProvider(provider);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::config(broker), &config);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::specStore(broker), store);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::authProvider(broker), provider);

    broker.shutdown();

    EXPECT_EQ(JSpecProviderBrokerTestPeer::config(broker), nullptr);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::specStore(broker), nullptr);
    EXPECT_EQ(JSpecProviderBrokerTestPeer::authProvider(broker), provider);
}

}  // namespace
}  // namespace sockets::jinet
