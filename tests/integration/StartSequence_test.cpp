// The library's start sequence over the real layers, as the SDK interface runs it: the TLS library
// switch, the network interface with its instance 0, the connection-spec monitor, the shared HTTP
// session on instance 0 with the "https" I/O provider factory and the shared client session over it;
// one HTTPS GET through that client session to nginx, its connection found by the instance's own
// discovery; then the stops in reverse order, which leave no thread of theirs behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpSessionProvider.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/httpclient/testing/RecordingClientListener.h"
#include "comm/inetapi/ConnSpecMonitorService.h"
#include "comm/inetapi/InetAPI.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

namespace JInetInterface = sockets::jinet::JInetInterface;
using comm::http::HttpSessionProvider;
using comm::httpclient::HttpClientSessionProvider;
using sockets::jinet::testing::countThreads;
using sockets::jinet::testing::threadsAtMostWithin;
using ::testing::ElementsAre;

// A client's time-out that only a broken run comes near.
constexpr uint32_t kStartPatientMs = 20000;

TEST(StartSequence, StartsEveryLayerGetsAPageAndStopsThemInReverse) {
    const sockets::jinet::testing::JTempSettings settings;
    const sockets::jinet::testing::JNoMachineProxies noProxies;
    sockets::jscheduler::JScriptedResolver resolver;
    resolver.answer({{AF_INET, "127.0.0.1"}});
    linksec::testing::trustTestRootInSystemStore();
    NginxProcess server;
    const TestCertificateSet& certs = TestCertificateSet::instance();
    ASSERT_TRUE(
        server.start({{"small.txt", "hello"}}, NginxTls{certs.leaf.get(), {certs.intermediate.get()}, ""}))
        << server.process().output();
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
    HttpSessionProvider::registerIoProviderFactory(QDString("https"),
                                                   std::make_shared<comm::http::HttpsIoProviderFactory>());
    ASSERT_EQ(HttpClientSessionProvider::initialize().getCode(), 2000u);

    comm::http::IHttpSessionOpaquePtr shared;
    ASSERT_EQ(HttpSessionProvider().getSharedSession(shared).getCode(), 2000u);
    ASSERT_NE(shared, nullptr);
    uint32_t idleSeconds = 0;
    EXPECT_EQ(shared->getServerIdleTimeout(idleSeconds).getCode(), 2000u);
    comm::httpclient::IHttpClientSessionPtr client;
    ASSERT_EQ(HttpClientSessionProvider().getSharedClientSession(client).getCode(), 2000u);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(JInetInterface::getParams(0)->getParameter(sockets::jinet::IJInetParam::eUseHttp10), 1);
    EXPECT_GT(countThreads(), threadsBefore);

    comm::http::HttpRequest request;
    request.uri = QDString(("https://server.test:" + std::to_string(server.port()) + "/small.txt").c_str());
    const auto caller = std::make_shared<comm::httpclient::RecordingClientListener>();
    comm::http::IHttpExchangePtr exchange;  // kept until the outcome
    ASSERT_EQ(
        client
            ->createExchangeRequest(request, nullptr, kStartPatientMs, false, true, nullptr, caller, exchange)
            .getCode(),
        2000u);
    EXPECT_THAT(caller->waitFor(1), ElementsAre("answer 200 hello"));

    exchange.reset();
    client.reset();
    HttpClientSessionProvider::terminate();
    shared.reset();
    HttpSessionProvider::terminate();
    InetAPI::shutdown();
    InetAPI::setSslLibraryInit(0);
    EXPECT_EQ(JInetInterface::getInstance(0), nullptr);
    EXPECT_TRUE(threadsAtMostWithin(threadsBefore));
}

}  // namespace
}  // namespace qdtest
