// The library's start sequence over the real layers, as the SDK interface runs it: the TLS library
// switch, the network interface with its instance 0, the connection-spec monitor, the shared HTTP
// session on instance 0 and the shared client session over it; then the stops in reverse order,
// which leave no thread of theirs behind.
#include <gtest/gtest.h>

#include <memory>

#include "comm/http/HttpSessionProvider.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/inetapi/ConnSpecMonitorService.h"
#include "comm/inetapi/InetAPI.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"

namespace qdtest {
namespace {

namespace JInetInterface = sockets::jinet::JInetInterface;
using comm::http::HttpSessionProvider;
using comm::httpclient::HttpClientSessionProvider;
using sockets::jinet::testing::countThreads;

TEST(StartSequence, StartsEveryLayerAndStopsThemInReverse) {
    const sockets::jinet::testing::JTempSettings settings;
    const sockets::jinet::testing::JNoMachineProxies noProxies;
    const int threadsBefore = countThreads();
    ASSERT_GT(threadsBefore, 0);

    InetAPI::setSslLibraryInit(1);
    InetAPI::InetConfig config;
    config.regPath = sockets::jinet::testing::JTempSettings::kProductPath;
    config.webAddress = "https://www.vantor.com";
    ASSERT_EQ(
        InetAPI::initializeWithConfig(config, QDQueryString("customParam_UseHTTP10=On", true)).getCode(),
        2000u);
    ASSERT_EQ(InetAPI::initializeConnectionSpecMonitor().getCode(), 2000u);
    EXPECT_NE(std::dynamic_pointer_cast<InetAPI::ConnSpecMonitorService>(JInetInterface::getService(0, 302)),
              nullptr);
    ASSERT_EQ(HttpSessionProvider::initialize(0).getCode(), 2000u);
    ASSERT_EQ(HttpClientSessionProvider::initialize().getCode(), 2000u);

    comm::http::IHttpSessionOpaquePtr shared;
    ASSERT_EQ(HttpSessionProvider().getSharedSession(shared).getCode(), 2000u);
    ASSERT_NE(shared, nullptr);
    uint32_t idleSeconds = 0;
    EXPECT_EQ(shared->getServerIdleTimeout(idleSeconds).getCode(), 2000u);
    comm::httpclient::IHttpClientSessionPtr client;
    ASSERT_EQ(HttpClientSessionProvider().getSharedClientSession(client).getCode(), 2000u);
    EXPECT_NE(client, nullptr);
    EXPECT_EQ(JInetInterface::getParams(0)->getParameter(sockets::jinet::IJInetParam::eUseHttp10), 1);
    EXPECT_GT(countThreads(), threadsBefore);

    client.reset();
    HttpClientSessionProvider::terminate();
    shared.reset();
    HttpSessionProvider::terminate();
    InetAPI::shutdown();
    InetAPI::setSslLibraryInit(0);
    EXPECT_EQ(JInetInterface::getInstance(0), nullptr);
    EXPECT_LE(countThreads(), threadsBefore);
}

}  // namespace
}  // namespace qdtest
