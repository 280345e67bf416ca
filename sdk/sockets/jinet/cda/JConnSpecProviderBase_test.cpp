/*
 * Exercises the shared provider behaviour through a direct HTTPS provider: copying ports, looking
 * up target data and taking the protocol's compiler.
 */
#include "sockets/jinet/cda/JConnSpecProviderBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sockets/jinet/cda/JConnSpecProviderDirect.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"

namespace sockets::jinet {
namespace {

// Every address gets the same numeric value 0x7F000001, so lookups below can tell them apart only
// by the host text.
JAddressPtr makeAddress(const char* host) {
    return std::make_shared<JAddress>(nullptr, QDString(host), 0x7F000001u, jscheduler::IPV6{});
}

TEST(JConnSpecProviderBaseTest, SetPortsCopiesAnotherListAndKeepsItsOwn) {
    JConnSpecProviderDirect provider(std::make_shared<JInetProtocolHttps>());
    std::vector<uint32_t> ports{443, 80};
    provider.setPorts(ports);
    // The provider holds its own copy, so growing the caller's vector afterwards leaves its ports
    // at {443, 80}.
    ports.push_back(8080);
    EXPECT_EQ(provider.getPorts(), (std::vector<uint32_t>{443, 80}));
    // Its own list passed back leaves the ports unchanged.
    provider.setPorts(provider.getPorts());
    EXPECT_EQ(provider.getPorts(), (std::vector<uint32_t>{443, 80}));
    provider.setPorts({563});
    EXPECT_EQ(provider.getPorts(), std::vector<uint32_t>{563});
}

TEST(JConnSpecProviderBaseTest, FindsTheDataOfARegisteredAddressByItsText) {
    JConnSpecProviderDirect provider(std::make_shared<JInetProtocolHttps>());
    provider.addTargetAddresses({makeAddress("a.test"), makeAddress("b.test")});
    auto untouched = std::make_shared<QDMemBlock>();
    std::shared_ptr<QDMemBlock> data = untouched;
    // A miss must leave the caller's pointer alone; it still points at untouched afterwards.
    EXPECT_FALSE(provider.findTargetAddressData(makeAddress("c.test"), data));
    EXPECT_EQ(data, untouched);
    EXPECT_TRUE(provider.findTargetAddressData(makeAddress("b.test"), data));
    // After both are removed, b.test is no longer found and data again stays untouched.
    provider.removeTargetAddresses({makeAddress("a.test"), makeAddress("b.test")});
    data = untouched;
    EXPECT_FALSE(provider.findTargetAddressData(makeAddress("b.test"), data));
    EXPECT_EQ(data, untouched);
}

TEST(JConnSpecProviderBaseTest, GivesTheCompilerOfItsProtocol) {
    const auto protocol = std::make_shared<JInetProtocolHttps>();
    JConnSpecProviderDirect provider(protocol);
    EXPECT_EQ(provider.getSpecCompiler(), protocol->getSpecCompiler());
}

}  // namespace
}  // namespace sockets::jinet
