// The protocol objects' compilers through the plan builder, recorded instead of run: one table of
// protocol, connection type, the target's TLS and ping wishes and the TLS factories installed,
// against the result, the whole plan (labels, stage classes, targets, switches, listeners) and the
// path bits the stages gave the connect manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpRequestParams.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"
#include "sockets/jinet/protocol/JInetProtocolUdp.h"
#include "sockets/jinet/protocol/JWebSocketCompilerAddOn.h"
#include "sockets/jinet/protocol/testing/JPlanFixture.h"

namespace sockets::jinet {
namespace {

using testing::JPlanFixture;
using testing::JTlsFactories;

// Stands for the director as the proxy stages' response listener and the request's handler.
class Listeners : public jhttp::IHttpResponseListener, public jhttp::IHttpBodyListener {
public:
    // Empty bodies: only this object's address matters, shown as listener or handler in the stage
    // labels.
    void handleResponse(const jhttp::JHttpResponse& /*response*/) override {}
    void handleResponseHeaders(const jhttp::JHttpResponse& /*response*/,
                               jhttp::IHttpBodyReader* /*reader*/) override {}
    void handleBodyDataAvailable() override {}
};

// An authenticator that is only compared by presence.
class NamedAuthenticator : public IAuthFactory {
public:
    // Its presence shows as auth in the stage labels; the status, scheme and session answers are
    // never checked.
    uint32_t getStatus() const override { return 407; }
    const char* getSchemeName() const override { return "Basic"; }
    bool supportsChallenge(const QDString& /*value*/) const override { return true; }
    IAuthSessionPtr createSession() override { return nullptr; }
};

// One compile: code is the expected result, plan the expected stage labels in order, pathBits the
// socket flags the stages leave on the connect manager; request, last and defaulted, can be left
// out of a row.
struct Row {
    const char* name;
    ISpecCompiler* compiler;
    uint32_t type;
    bool tls;
    bool ping;
    JTlsFactories factories;
    uint32_t code;
    std::vector<std::string> plan;
    uint32_t pathBits;
    bool request = false;  // the target carries a plain HTTP request
};

// What a build on the fixture gives: the compiler's result, the plan and the path bits.
void checkRow(const Row& row) {
    // Failures name the row and the TLS factories installed.
    SCOPED_TRACE(std::string(row.name) + ", " + testing::tlsFactoriesName(row.factories));
    JPlanFixture fixture(row.factories);
    Listeners listeners;
    // The plain request lives only during this call, as does the fixture whose plan may refer to
    // it.
    const jhttp::JHttpRequestParams request{QDString("GET"), QDString("/page"), QDString(), {}, nullptr};
    fixture.spec->type = row.type;
    // Every row gets the same named HTTP proxy with address 0, so any proxy label reads
    // proxy.test:3128.
    fixture.spec->proxy = JProxyDescriptor(eProxyHttp, QDString("proxy.test"), 0, jscheduler::IPV6{}, 3128);
    fixture.target.tls = row.tls;
    fixture.target.ping = row.ping;
    fixture.target.responseListener = &listeners;
    fixture.target.requestHandler = &listeners;
    fixture.target.authenticator = std::make_shared<NamedAuthenticator>();
    // Only a request row sets httpRequest; the HTTP proxy stage then becomes a plain request with
    // the handler instead of a ping with the listener.
    if (row.request) {
        fixture.target.httpRequest = &request;
    }
    const QDResult result = row.compiler->compileSpec(fixture.builder);
    EXPECT_EQ(result.getCode(), row.code) << result.getText();
    // Every refused type must also carry this text.
    if (row.code == 4002) {
        EXPECT_STREQ(result.getText(), "no connection to host");
    }
    EXPECT_EQ(fixture.plan(), row.plan);
    // Refused rows expect 0, since no stage was added.
    EXPECT_EQ(fixture.manager->getSocketFlags(), row.pathBits);
}

// jediHighByteOnly shows the mask: 0x100 has a zero low byte, so it prefers real TLS like
// jediProtocol.
JInetProtocolHttp httpProtocol;
JInetProtocolHttps httpsProtocol;
JInetProtocolJedi jediProtocol(0);
JInetProtocolJedi jediImitationProtocol(1);
JInetProtocolJedi jediHighByteOnly(0x100);
JInetProtocolUdp udpProtocol;

// Labels the recorded plans share: the connect to the target, the connect to the proxy, the tunnel
// with authenticator and listener, the SOCKS stage and one JEDI ping stage.
const char kDirect[] = "TCP connect=direct(0 0 0) target.test:443";
const char kToProxy[] = "TCP connect=direct(0 0 1) proxy.test:3128";
const char kTunnel[] = "HTTP proxy=connect(0 0) target.test:443 auth listener";
const char kSocks[] = "SOCKS=socks(0 0) target.test:443";
const char kJediPing[] = "JEDI PING=jedi-ping*";

// Each row is one compile on a fresh fixture; the plan lists only what the compiler added, so
// refused rows expect an empty plan and 4003 rows show the stages built before the missing TLS
// stage.
TEST(JInetProtocolCompilers, PlansByProtocolTypeTlsPingAndFactories) {
    // HTTP ignores the target's TLS flag (HTTP direct has it set and shows no SSL stage); HTTPS
    // always adds TLS; JEDI adds it only with the flag on a type other than 1; UDP ignores both
    // flags. The transparent type 8 has a plan only for HTTPS and JEDI, whose first connect goes
    // to port 80.
    const std::vector<Row> rows = {
        // HTTP: no TLS, a ping test unless the proxy's request is the test.
        {"HTTP direct", &httpProtocol, 1, true, false, JTlsFactories::kBoth, 2000, {kDirect}, 0x1},
        {"HTTP direct with TLS type",
         &httpProtocol,
         32,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {kDirect},
         0x1},
        {"HTTP direct ping",
         &httpProtocol,
         1,
         false,
         true,
         JTlsFactories::kNone,
         2000,
         {kDirect, "HTTP PING=http-ping(0 0) target.test:443 abs auth*"},
         0x3},
        {"HTTP proxy pings as its proxy stage",
         &httpProtocol,
         2,
         false,
         true,
         JTlsFactories::kNone,
         2000,
         {kToProxy, "HTTP proxy=http-ping(0 0) target.test:443 abs auth listener"},
         0x3},
        {"HTTP proxy request",
         &httpProtocol,
         2,
         false,
         false,
         JTlsFactories::kNone,
         2000,
         {kToProxy, "HTTP proxy=http(0 0) target.test:443/page abs auth handler"},
         0x3,
         true},
        {"HTTP SOCKS ping",
         &httpProtocol,
         4,
         false,
         true,
         JTlsFactories::kNone,
         2000,
         {kToProxy, kSocks, "HTTP PING=http-ping(0 0) target.test:443 abs auth*"},
         0x7},
        {"HTTP transparent", &httpProtocol, 8, false, false, JTlsFactories::kBoth, 4002, {}, 0},
        {"HTTP unknown type", &httpProtocol, 16, false, false, JTlsFactories::kBoth, 4002, {}, 0},
        // HTTPS: always real TLS; with only the imitation connector the plan is refused, since it
        // would carry in clear what was meant for TLS.
        {"HTTPS direct",
         &httpsProtocol,
         1,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {kDirect, "SSL=TLS"},
         0x11},
        {"HTTPS direct, imitation only",
         &httpsProtocol,
         32,
         false,
         false,
         JTlsFactories::kImitationOnly,
         4003,
         {kDirect},
         0x1},
        {"HTTPS direct, no factory",
         &httpsProtocol,
         1,
         false,
         false,
         JTlsFactories::kNone,
         4003,
         {kDirect},
         0x1},
        {"HTTPS direct, failing factory",
         &httpsProtocol,
         1,
         false,
         false,
         JTlsFactories::kFailing,
         4003,
         {kDirect},
         0x1},
        {"HTTPS proxy",
         &httpsProtocol,
         2,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {kToProxy, kTunnel, "SSL=TLS"},
         0x13},
        {"HTTPS SOCKS",
         &httpsProtocol,
         4,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {kToProxy, kSocks, "SSL=TLS"},
         0x15},
        {"HTTPS transparent",
         &httpsProtocol,
         8,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {"TCP connect=direct(0 0 0) target.test:80",
          "TRANSPARENT=connect(0 0) target.test:443 auth listener", "SSL=TLS"},
         0x13},
        {"HTTPS unknown type", &httpsProtocol, 16, false, false, JTlsFactories::kBoth, 4002, {}, 0},
        // JEDI: TLS when asked for and not plain direct; three timed pings when asked for.
        {"JEDI direct ignores TLS",
         &jediProtocol,
         1,
         true,
         true,
         JTlsFactories::kBoth,
         2000,
         {kDirect, kJediPing, kJediPing, kJediPing},
         0x10001},
        {"JEDI TLS type",
         &jediProtocol,
         32,
         true,
         false,
         JTlsFactories::kBoth,
         2000,
         {kDirect, "SSL=TLS"},
         0x11},
        {"JEDI TLS type, imitation preferred",
         &jediImitationProtocol,
         32,
         true,
         false,
         JTlsFactories::kBoth,
         2000,
         {kDirect, "SSL=imitation TLS"},
         0x9},
        {"JEDI preference from the low byte only",
         &jediHighByteOnly,
         32,
         true,
         false,
         JTlsFactories::kBoth,
         2000,
         {kDirect, "SSL=TLS"},
         0x11},
        {"JEDI TLS type, imitation only",
         &jediProtocol,
         32,
         true,
         false,
         JTlsFactories::kImitationOnly,
         4003,
         {kDirect},
         0x1},
        {"JEDI TLS type, imitation preferred and only",
         &jediImitationProtocol,
         32,
         true,
         false,
         JTlsFactories::kImitationOnly,
         2000,
         {kDirect, "SSL=imitation TLS"},
         0x9},
        {"JEDI TLS asked, no factory",
         &jediProtocol,
         32,
         true,
         false,
         JTlsFactories::kNone,
         4003,
         {kDirect},
         0x1},
        {"JEDI proxy without TLS",
         &jediProtocol,
         2,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {kToProxy, kTunnel},
         0x3},
        {"JEDI proxy TLS ping",
         &jediProtocol,
         2,
         true,
         true,
         JTlsFactories::kBoth,
         2000,
         {kToProxy, kTunnel, "SSL=TLS", kJediPing, kJediPing, kJediPing},
         0x10013},
        {"JEDI SOCKS",
         &jediProtocol,
         4,
         true,
         false,
         JTlsFactories::kBoth,
         2000,
         {kToProxy, kSocks, "SSL=TLS"},
         0x15},
        {"JEDI transparent",
         &jediProtocol,
         8,
         false,
         false,
         JTlsFactories::kNone,
         2000,
         {"TCP connect=direct(0 0 0) target.test:80",
          "TRANSPARENT=connect(0 0) target.test:443 auth listener"},
         0x3},
        {"JEDI unknown type", &jediProtocol, 0, true, true, JTlsFactories::kBoth, 4002, {}, 0},
        // UDP: direct only.
        {"UDP direct",
         &udpProtocol,
         1,
         true,
         true,
         JTlsFactories::kBoth,
         2000,
         {"UDP connect=direct(0 0 1) target.test:443", "UDP=udp"},
         0x21},
        {"UDP TLS type",
         &udpProtocol,
         32,
         false,
         false,
         JTlsFactories::kBoth,
         2000,
         {"UDP connect=direct(0 0 1) target.test:443", "UDP=udp"},
         0x21},
        {"UDP proxy", &udpProtocol, 2, false, false, JTlsFactories::kBoth, 4002, {}, 0},
        {"UDP SOCKS", &udpProtocol, 4, false, false, JTlsFactories::kBoth, 4002, {}, 0},
        {"UDP transparent", &udpProtocol, 8, false, false, JTlsFactories::kBoth, 4002, {}, 0},
    };
    for (const Row& row : rows) {
        checkRow(row);
    }
}

// byName, strict and useIpv6 on the target must reach the stage labels. The proxy has no name, so
// the first connect uses its literal address, while the tunnel still names the target. No
// authenticator or listener is set here, so the tunnel label has neither.
TEST(JInetProtocolCompilers, TheTargetsAddressSwitchesReachTheStages) {
    JPlanFixture fixture;
    fixture.spec->type = eConnectionHttpProxy;
    fixture.spec->proxy = JProxyDescriptor(eProxyHttp, QDString(), 0x0100007F, jscheduler::IPV6{}, 8080);
    fixture.target.byName = true;
    fixture.target.strict = true;
    fixture.target.useIpv6 = true;
    ASSERT_EQ(httpsProtocol.compileSpec(fixture.builder).getCode(), 2000u);
    // The proxy by its literal address of the target's family; the tunnel names the target by its
    // host name, with (byName, strict) as its host options.
    EXPECT_EQ(fixture.plan(),
              (std::vector<std::string>{"TCP connect=direct(0 1 1) 127.0.0.1:8080",
                                        "HTTP proxy=connect(1 1) target.test:443", "SSL=TLS"}));
}

// With neither name nor address on the proxy, the builder leaves its stages out and counts one
// left-out plan. The TLS stage is still appended, and checkPlan answers 2004 instead of 2000.
TEST(JInetProtocolCompilers, AProxyThatNamesNothingLeavesItsWholePlanOutAndFailsTheCheck) {
    JPlanFixture fixture;
    fixture.spec->type = eConnectionHttpProxy;
    fixture.spec->proxy = JProxyDescriptor(eProxyHttp, QDString(), 0, jscheduler::IPV6{}, 8080);
    const QDResult result = httpsProtocol.compileSpec(fixture.builder);
    EXPECT_EQ(result.getCode(), 2004u);
    EXPECT_EQ(fixture.plan(), (std::vector<std::string>{"SSL=TLS"}));
    EXPECT_EQ(fixture.builder.getLeftOutCount(), 1u);
}

// Ids 0 to 3 and names as each object reports them, directly and through its compiler view; the
// constructor argument's low byte decides the JEDI preference.
TEST(JInetProtocolCompilers, ProtocolNumbersAndNames) {
    const std::vector<std::pair<IJInetProtocol*, std::pair<uint32_t, std::string>>> protocols = {
        {&httpProtocol, {0, "HTTP"}},
        {&jediProtocol, {1, "Jedi"}},
        {&udpProtocol, {2, "UDP"}},
        {&httpsProtocol, {3, "HTTPS"}}};
    for (const auto& [protocol, expected] : protocols) {
        EXPECT_EQ(protocol->getProtocolId(), expected.first);
        EXPECT_EQ(protocol->getProtocolName(), expected.second);
        EXPECT_EQ(protocol->getSpecCompiler()->getProtocolName(), expected.second);
    }
    EXPECT_TRUE(jediImitationProtocol.prefersImitationTls());
    EXPECT_FALSE(jediHighByteOnly.prefersImitationTls());
}

// An empty listener handed to the add-on.
class Observer : public IWebSocketHandshakeAdvisoryListener {
public:
    void handleHandshakeResponse(const jhttp::JHttpHeaderList& /*headers*/) override {}
};

// Before setBaseCompiler the add-on has no base; once given HTTPS it reports that protocol's id
// and name. Its plan is the HTTPS plan followed by one WebSocket stage labelled with the texts and
// header passed in.
TEST(JWebSocketCompilerAddOn, TheHttpsPlanThenTheHandshakeWithItsTextsAndFlags) {
    jhttp::JHttpHeaderList headers;
    headers.push_back({QDString("X-Client"), QDString("planner")});
    JWebSocketCompilerAddOn addOn(QDString("ws.test"), QDString("/socket"), QDString("chat"), headers, true,
                                  false, std::make_shared<Observer>());
    EXPECT_FALSE(addOn.hasBaseCompiler());
    addOn.setBaseCompiler(&httpsProtocol);
    ASSERT_TRUE(addOn.hasBaseCompiler());
    EXPECT_EQ(addOn.getProtocolId(), 3u);
    EXPECT_STREQ(addOn.getProtocolName(), "HTTPS");

    JPlanFixture fixture;
    fixture.spec->type = eConnectionDirect;
    EXPECT_EQ(addOn.compileSpec(fixture.builder).getCode(), 2000u);
    EXPECT_EQ(fixture.plan(),
              (std::vector<std::string>{kDirect, "SSL=TLS",
                                        "WebSocket=websocket ws.test /socket chat X-Client message text"}));
    EXPECT_EQ(fixture.manager->getSocketFlags(), 0x51u);
}

// A base failure is handed up with the base's code and a text saying it was returned from the
// base, and no WebSocket stage is appended.
TEST(JWebSocketCompilerAddOn, ABaseFailureIsHandedUpAndNothingIsAdded) {
    JWebSocketCompilerAddOn addOn(QDString("ws.test"), QDString("/"), QDString(), {}, false, true, nullptr);
    addOn.setBaseCompiler(&httpsProtocol);
    JPlanFixture fixture;
    // HTTPS has no plan for type 16, so the base fails first.
    fixture.spec->type = 16;
    const QDResult result = addOn.compileSpec(fixture.builder);
    EXPECT_EQ(result.getCode(), 4002u);
    EXPECT_NE(std::string(result.getText()).find("Error returned"), std::string::npos) << result.getText();
    EXPECT_TRUE(fixture.plan().empty());
}

}  // namespace
}  // namespace sockets::jinet
