// Which proxy hosts the resolver lets through to look-ups, request lines and the saved lists, and
// that a refused one is reported as unresolved without a look-up.
#include "sockets/jinet/sniff/JProxyResolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/JParallelDirector.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jinet {
namespace {

// Each host is listed with whether isAcceptableHost takes it. Address literals pass whole; a
// bracketed IPv6 and separators such as ";", ",", space and ":" do not. 253 bytes is the longest
// name accepted.
TEST(JProxyResolverTest, AcceptsOnlyNamesAndAddressLiterals) {
    const struct {
        std::string host;
        bool accepted;
    } cases[] = {
        {"proxy.example", true},
        {"_sip.example", true},
        {"my-proxy_1.Example.", true},
        {"10.1.2.3", true},
        {"::1", true},
        {"fe80::2", true},
        {"[::1]", false},
        {"a;b", false},
        {"a,b", false},
        {"a b", false},
        {"a:b", false},
        {"", false},
        {std::string(253, 'a'), true},
        {std::string(254, 'a'), false},
    };
    for (const auto& c : cases) {
        // Long hosts are traced by their length so failure output stays readable.
        SCOPED_TRACE(c.host.size() > 40 ? std::to_string(c.host.size()) + " bytes" : c.host);
        EXPECT_EQ(JProxyResolver::isAcceptableHost(QDString(c.host.c_str())), c.accepted);
    }
}

class UnresolvedRecorder : public IProxyCollector {
public:
    void addProxy(const JProxyDescriptor&, const JSpecRank&, const JDetectionFlags&) override { ++added; }
    void proxyUnresolved(const JProxyHostPort& proxy) override { unresolved.push_back(proxy.host.c_str()); }

    int added = 0;
    std::vector<std::string> unresolved;
};

// A refused host gets no holder and no task. Starting the director therefore asks the name service
// nothing, and the collector hears the host only as unresolved.
TEST(JProxyResolverTest, ARefusedHostIsNotLookedUpAndReportedUnresolved) {
    jscheduler::JScriptedResolver names;
    jscheduler::JScheduler scheduler;
    jscheduler::JParallelDirectorPtr director;
    ASSERT_EQ(jscheduler::JParallelDirector::create(director).getCode(), 2000u);
    UnresolvedRecorder collector;
    JProxyResolver resolver;
    resolver.setDirector(director);
    resolver.setCollector(&collector);

    resolver.addProxy(JProxyHostPort(1, "a;b", 8080), JSpecRank(80), JDetectionFlags(4, 0));
    director->start(&scheduler, 1000);

    EXPECT_EQ(names.calls(), 0);
    EXPECT_EQ(collector.added, 0);
    EXPECT_EQ(collector.unresolved, (std::vector<std::string>{"a;b"}));
}

TEST(JProxyResolverTest, ARefusedHostIsLoggedWithItsControlBytesEscaped) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // With no collector set, the refused host is only logged.
    JProxyResolver resolver;
    resolver.addProxy(JProxyHostPort(1, "evil\nFake line\x7f", 8080), JSpecRank(80), JDetectionFlags(4, 0));
    // The newline and the 0x7f byte appear as \x0a and \x7f, and the port comes from the proxy's
    // text.
    EXPECT_EQ(
        log.messages(),
        (std::vector<std::string>{"proxy host is not a name or an address: evil\\x0aFake line\\x7f:8080"}));
}

}  // namespace
}  // namespace sockets::jinet
