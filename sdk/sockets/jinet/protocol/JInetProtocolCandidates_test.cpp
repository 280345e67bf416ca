// The protocol objects as ranker and candidate generator: which detector each makes for a target
// port or a found proxy, with what port, rank, flags and proxy, and whether JEDI's TLS preference
// reaches it (seen in the TLS stage of the detector's plan); how each ranks a candidate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JHttpDirectDetector.h"
#include "sockets/jinet/detect/JHttpHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpSocksProxyDetector.h"
#include "sockets/jinet/detect/JHttpsDirectDetector443.h"
#include "sockets/jinet/detect/JHttpsDirectDetectorOther.h"
#include "sockets/jinet/detect/JHttpsHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpsSocksProxyDetector.h"
#include "sockets/jinet/detect/JHttpsTransparentProxyDetector.h"
#include "sockets/jinet/detect/JJediDirectDetector443.h"
#include "sockets/jinet/detect/JJediDirectDetectorOther.h"
#include "sockets/jinet/detect/JJediHttpProxyDetector.h"
#include "sockets/jinet/detect/JJediSocksProxyDetector.h"
#include "sockets/jinet/detect/JJediTransparentProxyDetector.h"
#include "sockets/jinet/detect/testing/JDetectorTestPeer.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"
#include "sockets/jinet/protocol/JInetProtocolUdp.h"
#include "sockets/jinet/protocol/testing/JPlanFixture.h"

namespace sockets::jinet {
namespace {

// The same objects serve every test below; the two JEDI objects differ only in the constructor
// argument, 0 preferring the real TLS connector and 1 the imitation one, which the rows tell apart
// through kTls and kImitationTls.
JInetProtocolHttp http;
JInetProtocolHttps https;
JInetProtocolJedi jedi(0);
JInetProtocolJedi jediImitation(1);
JInetProtocolUdp udp;

// The TLS stage labels a plan shows for the real and the imitation connector; rows compare
// tlsStageOf against one of these or against "".
const char kTls[] = "SSL=TLS";
const char kImitationTls[] = "SSL=imitation TLS";

// The TLS stage of the detector's plan on a configuration with both TLS factories, "" without one.
std::string tlsStageOf(JLinearDetectorBase& detector) {
    // A fresh fixture for each call; the detector must hold this fixture's configuration before
    // its plan is drawn from the same fixture.
    testing::JPlanFixture fixture;
    detector.setConfig(&fixture.config);
    for (const std::string& stage : JDetectorTestPeer::plan(detector, fixture)) {
        // rfind from position 0 can only match at the start, so this is a prefix test; the first
        // SSL stage wins, and a plan with none falls through to "".
        if (stage.rfind("SSL=", 0) == 0) {
            return stage;
        }
    }
    return "";
}

// The detector is of class type (null: there is none).
void expectClass(const JLinearDetectorBasePtr& detector, const std::type_info* type) {
    // A null type means the row expects no detector, so nothing further is checked.
    if (type == nullptr) {
        EXPECT_EQ(detector, nullptr);
        return;
    }
    // ASSERT here leaves only this helper; the caller's own null check then skips the rest of the
    // row.
    ASSERT_NE(detector, nullptr);
    // typeid on the dereferenced object reports its dynamic class, so the comparison is exact: a
    // subclass of the expected detector fails too, and the name of the class actually made is
    // printed.
    const JLinearDetectorBase& made = *detector;
    EXPECT_TRUE(typeid(made) == *type) << typeid(made).name();
}

// One call to createDirectDetector and what it must give. specPort is the spec's port and
// describedPort is getPort(); they differ only for the transparent-proxy detectors, which describe
// 80 while the spec carries 443. Each row's value is its level plus one, and the bonuses show in
// level: by name adds 2 and IPv6 adds 1, as in HTTP 80 by name over IPv6, 200 + 2 + 1 = 203.
struct DirectRow {
    const char* name;
    ICandidateGenerator* generator;
    TPortList ports;
    uint32_t index;
    bool byName;
    bool useIpv6;
    const std::type_info* type;  // null: no detector
    uint16_t specPort;
    uint16_t describedPort;
    uint32_t level;
    uint32_t value;
    const char* tls;  // the plan's TLS stage; "" for none
};

// Rows cover each protocol on 80, 443 and other ports, an index one past a two-port list (no
// detector) and UDP (no detector). For HTTPS and JEDI, port 80 gives the transparent-proxy
// detector only when 443 is also listed, and only the 443 and transparent detectors show a TLS
// stage.
TEST(JInetProtocolCandidates, DirectDetectorsByProtocolPortListAndIndex) {
    const std::vector<DirectRow> rows = {
        {"HTTP 80", &http, {80}, 0, false, false, &typeid(JHttpDirectDetector), 80, 80, 200, 201, ""},
        {"HTTP 8080", &http, {8080}, 0, false, false, &typeid(JHttpDirectDetector), 8080, 8080, 180, 181, ""},
        {"HTTP 443", &http, {80, 443}, 1, false, false, &typeid(JHttpDirectDetector), 443, 443, 0, 1, ""},
        {"HTTP 80 by name over IPv6",
         &http,
         {80},
         0,
         true,
         true,
         &typeid(JHttpDirectDetector),
         80,
         80,
         203,
         204,
         ""},
        {"HTTP past the list", &http, {80, 443}, 2, false, false, nullptr, 0, 0, 0, 0, ""},
        {"HTTPS 80 beside 443",
         &https,
         {80, 443},
         0,
         false,
         false,
         &typeid(JHttpsTransparentProxyDetector),
         443,
         80,
         160,
         161,
         kTls},
        {"HTTPS 80 alone",
         &https,
         {80},
         0,
         false,
         false,
         &typeid(JHttpsDirectDetectorOther),
         80,
         80,
         180,
         181,
         ""},
        {"HTTPS 443",
         &https,
         {80, 443},
         1,
         true,
         false,
         &typeid(JHttpsDirectDetector443),
         443,
         443,
         202,
         203,
         kTls},
        {"HTTPS 8443",
         &https,
         {8443},
         0,
         false,
         true,
         &typeid(JHttpsDirectDetectorOther),
         8443,
         8443,
         181,
         182,
         ""},
        {"HTTPS past the list", &https, {80, 443}, 2, false, false, nullptr, 0, 0, 0, 0, ""},
        {"JEDI 80 beside 443",
         &jediImitation,
         {80, 443},
         0,
         false,
         false,
         &typeid(JJediTransparentProxyDetector),
         443,
         80,
         160,
         161,
         kImitationTls},
        {"JEDI 80 alone",
         &jediImitation,
         {80},
         0,
         false,
         false,
         &typeid(JJediDirectDetectorOther),
         80,
         80,
         180,
         181,
         ""},
        {"JEDI 443 by name over IPv6",
         &jediImitation,
         {443},
         0,
         true,
         true,
         &typeid(JJediDirectDetector443),
         443,
         443,
         203,
         204,
         kImitationTls},
        {"JEDI 443, real TLS preferred",
         &jedi,
         {443},
         0,
         false,
         false,
         &typeid(JJediDirectDetector443),
         443,
         443,
         200,
         201,
         kTls},
        {"JEDI past the list", &jedi, {80, 443}, 2, false, false, nullptr, 0, 0, 0, 0, ""},
        {"UDP", &udp, {80}, 0, false, false, nullptr, 0, 0, 0, 0, ""},
    };
    for (const DirectRow& row : rows) {
        SCOPED_TRACE(row.name);
        const JLinearDetectorBasePtr detector =
            row.generator->createDirectDetector(row.byName, row.useIpv6, row.ports, row.index);
        expectClass(detector, row.type);
        // expectClass has already judged a null detector; the remaining checks need one.
        if (detector == nullptr) {
            continue;
        }
        // The spec carries the port, rank and address switches; a direct detector must carry no
        // proxy.
        const JConnectionSpecPtr& spec = detector->getSpec();
        EXPECT_EQ(spec->port, row.specPort);
        EXPECT_EQ(detector->getPort(), row.describedPort);
        EXPECT_EQ(spec->rank.level, row.level);
        EXPECT_EQ(spec->rank.getValue(), row.value);
        EXPECT_EQ(spec->resolveByName, row.byName);
        EXPECT_EQ(spec->ipv6, row.useIpv6);
        EXPECT_EQ(spec->proxy.kind, eProxyNone);
        // The TLS preference must reach the detector: on the same port jedi gives kTls where
        // jediImitation gives kImitationTls.
        EXPECT_EQ(tlsStageOf(*detector), row.tls);
    }
}

// One call to createProxyDetector; kind is the found proxy's kind and port the one the spec must
// pick from the list.
struct ProxyRow {
    const char* name;
    ICandidateGenerator* generator;
    uint32_t kind;
    TPortList ports;
    const std::type_info* type;  // null: no detector
    uint16_t port;
    const char* tls;  // the plan's TLS stage; "" for none
};

// An HTTP proxy is used only when the protocol's own port is listed (80 for HTTP, 443 for HTTPS
// and JEDI), and the spec takes that port wherever it stands; SOCKS takes the first port, except
// that HTTPS picks 443 when it is listed. An empty list gives no detector, as do UDP and, for
// HTTP, eProxyNone and the unknown kind 3.
TEST(JInetProtocolCandidates, ProxyDetectorsByProtocolProxyKindAndPortList) {
    const std::vector<ProxyRow> rows = {
        {"HTTP proxy without port 80", &http, eProxyHttp, {8080, 443}, nullptr, 0, ""},
        {"HTTP proxy with port 80", &http, eProxyHttp, {8080, 80}, &typeid(JHttpHttpProxyDetector), 80, ""},
        {"HTTP SOCKS takes the first port",
         &http,
         eProxySocks,
         {8080, 9090},
         &typeid(JHttpSocksProxyDetector),
         8080,
         ""},
        {"HTTP no proxy", &http, eProxyNone, {80}, nullptr, 0, ""},
        {"HTTP unknown kind", &http, 3, {80}, nullptr, 0, ""},
        {"HTTP SOCKS, no port", &http, eProxySocks, {}, nullptr, 0, ""},
        {"HTTPS proxy without port 443", &https, eProxyHttp, {80}, nullptr, 0, ""},
        {"HTTPS proxy with port 443",
         &https,
         eProxyHttp,
         {80, 443},
         &typeid(JHttpsHttpProxyDetector),
         443,
         kTls},
        {"HTTPS SOCKS takes the first port",
         &https,
         eProxySocks,
         {8080, 9090},
         &typeid(JHttpsSocksProxyDetector),
         8080,
         ""},
        {"HTTPS SOCKS prefers 443",
         &https,
         eProxySocks,
         {80, 443},
         &typeid(JHttpsSocksProxyDetector),
         443,
         kTls},
        {"JEDI proxy",
         &jediImitation,
         eProxyHttp,
         {443},
         &typeid(JJediHttpProxyDetector),
         443,
         kImitationTls},
        {"JEDI SOCKS",
         &jediImitation,
         eProxySocks,
         {443, 80},
         &typeid(JJediSocksProxyDetector),
         443,
         kImitationTls},
        {"JEDI SOCKS, real TLS preferred",
         &jedi,
         eProxySocks,
         {443},
         &typeid(JJediSocksProxyDetector),
         443,
         kTls},
        {"JEDI SOCKS, no port", &jedi, eProxySocks, {}, nullptr, 0, ""},
        {"UDP proxy", &udp, eProxyHttp, {80, 443}, nullptr, 0, ""},
        {"UDP SOCKS", &udp, eProxySocks, {80, 443}, nullptr, 0, ""},
    };
    // The rank and flags are handed in and must come back unchanged in the spec: level 100 and
    // count 3, not a rank of the detector's own.
    JSpecRank rank(100);
    rank.count = 3;
    const JDetectionFlags flags(JDetectionFlags::eSourceUser, 0x5);
    for (const ProxyRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The descriptor has both a host name and an address; toString must give the name with
        // port 3128.
        const JProxyDescriptor proxy(row.kind, QDString("proxy.test"), 0x0A000009, jscheduler::IPV6{}, 3128);
        const JLinearDetectorBasePtr detector =
            row.generator->createProxyDetector(true, false, proxy, rank, flags, row.ports);
        expectClass(detector, row.type);
        if (detector == nullptr) {
            continue;
        }
        const JConnectionSpecPtr& spec = detector->getSpec();
        EXPECT_EQ(spec->port, row.port);
        EXPECT_TRUE(spec->resolveByName);
        EXPECT_FALSE(spec->ipv6);
        EXPECT_EQ(spec->rank.level, 100u);
        EXPECT_EQ(spec->rank.count, 3u);
        EXPECT_TRUE(spec->detectionFlags == flags);
        EXPECT_EQ(spec->proxy.kind, row.kind);
        EXPECT_EQ(std::string(spec->proxy.toString().c_str()), "proxy.test:3128");
        // HTTPS SOCKS shows TLS on 443 but not on 8080, so the TLS stage follows the chosen port.
        EXPECT_EQ(tlsStageOf(*detector), row.tls);
    }
}

// For HTTP, HTTPS and JEDI a rank is the spec's level plus its count, 180 + 3 = 183; a missing
// spec or a missing extra gives 0xFFFFFFFF, and UDP gives that value even for a full spec.
TEST(JInetProtocolCandidates, RanksAreTheSpecsValueUnlessSomethingIsMissingOrTheProtocolIsUdp) {
    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    spec->rank = JSpecRank(180);
    spec->rank.count = 3;
    const JSpecExtraPtr extra = std::make_shared<JSpecExtra>();
    for (ISpecRanker* ranker : {http.getSpecRanker(), https.getSpecRanker(), jedi.getSpecRanker()}) {
        SCOPED_TRACE(ranker->getProtocolName());
        EXPECT_EQ(ranker->rankSpec(spec, extra), 183u);
        EXPECT_EQ(ranker->rankSpec(nullptr, extra), 0xFFFFFFFFu);
        EXPECT_EQ(ranker->rankSpec(spec, nullptr), 0xFFFFFFFFu);
    }
    EXPECT_EQ(udp.getSpecRanker()->rankSpec(spec, extra), 0xFFFFFFFFu);
}

// Each protocol object is its own ranker, compiler and candidate generator: each getter returns
// the object itself converted to that interface, so the pointers compare equal and the id and name
// agree across the views.
TEST(JInetProtocolCandidates, EveryViewIsTheSameProtocol) {
    for (JInetProtocolBase* protocol : std::vector<JInetProtocolBase*>{&http, &https, &jedi, &udp}) {
        SCOPED_TRACE(protocol->getProtocolName());
        EXPECT_EQ(protocol->getSpecRanker(), static_cast<ISpecRanker*>(protocol));
        EXPECT_EQ(protocol->getSpecCompiler(), static_cast<ISpecCompiler*>(protocol));
        EXPECT_EQ(protocol->getCandidateGenerator(), static_cast<ICandidateGenerator*>(protocol));
        EXPECT_EQ(protocol->getSpecRanker()->getProtocolId(), protocol->getProtocolId());
        EXPECT_STREQ(protocol->getCandidateGenerator()->getProtocolName(), protocol->getProtocolName());
    }
}

}  // namespace
}  // namespace sockets::jinet
