// The authentication-resolving connector against a real squid whose 407 offers Basic and NTLM,
// with the credential prompt scripted: the user's Basic password is wrong, so the prompting Basic
// stage gives up after its retries and the NTLM stage's connection wins. squid is started once
// for the suite.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/JQdNtlmAuthFactoryCreator.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/auth/testing/JScriptedCredentialsUI.h"
#include "sockets/jinet/connect/JAuthResolveConnector.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "tests/integration/ProxyPlan.h"
#include "tests/integration/SquidSuite.h"
#include "tests/support/SquidProcess.h"

namespace qdtest {
namespace {

using sockets::jinet::testing::JScriptedCredentialsUI;

// Keeps the last outcome as one line, which the test compares as a string.
class Recorder : public sockets::jinet::IConnectorListener {
public:
    // The connected socket is kept, so it stays open until the test resets it at the end.
    void handleConnected(uint32_t index, const sockets::jscheduler::JSocketPtr& connected) override {
        outcome = "connected " + std::to_string(index);
        socket = connected;
    }
    void handleConnectFailed(uint32_t index, const QDResult& cause) override {
        const std::string text = cause.getText();
        // The cause's text is cut at its first " at ". When the text has no " at ", find gives
        // npos and substr keeps it whole.
        outcome = "failed " + std::to_string(index) + " " + std::to_string(cause.getCode()) + " " +
                  text.substr(0, text.find(" at "));
    }
    void handleConnectCancelled(uint32_t index) override { outcome = "cancelled " + std::to_string(index); }
    void handleConnectTimeout(uint32_t index) override { outcome = "timeout " + std::to_string(index); }

    std::string outcome;
    sockets::jscheduler::JSocketPtr socket;
};

// SquidSuite supplies proxy_; network_ supplies the scheduler and the configuration the connector
// reads.
class AuthResolveConnectorSquidTest : public SquidSuite {
protected:
    ProxyTestNetwork network_;
};

// The one prompt goes to the preferred scheme and names the proxy beside the realm; a wrong
// password is asked for again, and only the right one is kept.
TEST_F(AuthResolveConnectorSquidTest, AWrongBasicPasswordIsAskedForAgainThenTheRightOneConnects) {
    // Answers one request with 200 and a body of 19 bytes, "response=0&jedi=100".
    peers::ScriptedHttpPeer server(
        {peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\nresponse=0&jedi=100", {}, true)});
    // A port of 0 would mean the server never started.
    ASSERT_NE(server.port(), 0);
    const auto spec = std::make_shared<sockets::jinet::JConnectionSpec>();
    spec->protocol = sockets::jinet::eProtocolHttp;
    spec->type = sockets::jinet::eConnectionHttpProxy;
    spec->port = server.port();
    spec->proxy = sockets::jinet::JProxyDescriptor(sockets::jinet::eProxyHttp, QDString(), 0x0100007F,
                                                   sockets::jscheduler::IPV6{}, proxy_->port());
    // What an earlier attempt through the proxy met.
    const auto record = std::make_shared<sockets::jinet::JSpecExtra>();
    // The record tells the connector that the proxy has already answered 407 with Basic offered
    // first and NTLM second.
    record->status = 407;
    record->challenges = {QDString("Basic realm=\"corp\""), QDString("NTLM")};

    const auto ui = std::make_shared<JScriptedCredentialsUI>();
    const std::string proxyId = spec->proxy.toIdString().c_str();
    // Two scripted answers for Basic prompts that name this proxy: a wrong password first, the
    // right one second.
    ui->script("Basic", proxyId, {QDError::eNoError, "user", "wrong", "", false});
    ui->script("Basic", proxyId, {QDError::eNoError, "user", "secret", "", false});
    const auto store = std::make_shared<sockets::jinet::JCredentialsStore>();
    store->setCredentialsUI(ui);
    const auto provider = std::make_shared<sockets::jinet::JAuthProvider>();
    provider->setCredentialsStore(store);
    provider->addFactoryCreator(std::make_shared<sockets::jinet::JBasicAuthFactoryCreator>());
    // Both schemes are offered to the provider, with Basic added first.
    provider->addFactoryCreator(std::make_shared<sockets::jinet::JQdNtlmAuthFactoryCreator>());

    sockets::jinet::JInetProtocolHttp http;
    Recorder recorder;
    std::shared_ptr<sockets::jinet::JAuthResolveConnector> connector;
    ASSERT_EQ(sockets::jinet::JAuthResolveConnector::create(connector).getCode(), 2000u);
    // 4 is the index that every Recorder outcome carries, hence "connected 4".
    connector->init(sockets::jinet::testing::targetAddress("", server.host().c_str()), 4, nullptr);
    connector->setAuthProvider(provider);
    connector->setConfig(&network_.config());
    connector->setSpecCompiler(&http);
    connector->setListener(&recorder);
    connector->setSpec(spec, record);
    connector->connect(&network_.scheduler(), 30000);
    // Drives the scheduler until the listener hears an outcome, for at most 3000 passes.
    for (int pass = 0; pass < 3000 && recorder.outcome.empty(); ++pass) {
        network_.scheduler().runOnce(10);
    }

    // On failure, prints the prompts asked and squid's output.
    ASSERT_EQ(recorder.outcome, "connected 4")
        << ::testing::PrintToString(ui->prompts()) << proxy_->process().output();
    // Each prompt is recorded as scheme, squid's realm and the proxy's id, joined by "|".
    const std::string prompt = std::string("Basic|") + SquidProcess::kRealm + "|" + proxyId;
    // The refused password went under both keys, so the second prompt starts empty.
    EXPECT_EQ(ui->prompts(), (std::vector<std::string>{prompt, prompt}));
    // The spec keeps the Basic scheme, user credentials and the Basic challenge.
    EXPECT_EQ(spec->authInfo.scheme, static_cast<uint32_t>(sockets::jinet::eAuthBasic));
    EXPECT_EQ(spec->authInfo.credentialKind, static_cast<uint32_t>(sockets::jinet::eCredentialUser));
    EXPECT_EQ(spec->authInfo.challenge, QDString("Basic realm=\"corp\""));
    // The right password is cached under both the proxy's key and the realm's key, and neither
    // entry is remembered.
    EXPECT_EQ(
        sockets::jinet::testing::describeCache(sockets::jinet::JCredentialsStoreTestPeer::cache(*store)),
        (std::vector<std::string>{"Basic|" + proxyId + "=user/secret/ (not remembered)",
                                  std::string("Basic|corp=user/secret/ (not remembered)")}));
    EXPECT_TRUE(record->verified);
    ASSERT_TRUE(server.waitDone());
    // Exactly one request head reached the server; its request line is checked.
    const std::vector<std::string> heads = server.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /Jedi?request=ping&jedi=100 HTTP/1.1");
    // The socket is released before the connector.
    recorder.socket.reset();
    connector.reset();
}

}  // namespace
}  // namespace qdtest
