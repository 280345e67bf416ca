#include "sockets/jinet/address/JUnifiedAddressSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/threads/QDSync.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/address/testing/JResolveJournal.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jinet {
namespace {

using jscheduler::IPV4;
using jscheduler::IPV6;
using jscheduler::JDnsUtil;
using jscheduler::JScriptedResolver;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ipv4;
using testing::ipv6;
using ::testing::IsEmpty;
using testing::JJournaledCallback;
using testing::JResolveJournal;

// Writes each answer as a line: "ipv4 <text>", "ipv6 <text>" or "failed <code> <message>", the
// message being the failure's first line without its location. Keeps the last failure.
class RecordingTarget : public jscheduler::IAddressTarget {
public:
    void handleIpv4Address(IPV4 address) override {
        lines.push_back(std::string("ipv4 ") + JDnsUtil::ipv4ToString(address).c_str());
    }
    void handleIpv6Address(const IPV6& address) override {
        lines.push_back(std::string("ipv6 ") + JDnsUtil::ipv6ToString(address).c_str());
    }
    void handleAddressFailure(const QDResult& cause) override {
        failure = cause;
        const std::string text = cause.getText();
        lines.push_back("failed " + std::to_string(cause.getCode()) + " " +
                        text.substr(0, text.find(" at ")));
    }

    std::vector<std::string> lines;
    QDResult failure;
};

class JUnifiedAddressSourceTest : public ::testing::Test {
protected:
    JAddressPtr target(bool hostName, bool literalIpv4, bool literalIpv6) const {
        return std::make_shared<JAddress>(resolver_, QDString(hostName ? "h.test" : ""),
                                          literalIpv4 ? ipv4("192.0.2.4") : 0,
                                          literalIpv6 ? ipv6("2001:db8::6") : IPV6{});
    }

    JScriptedResolver script_;
    const std::shared_ptr<JAddressResolver> resolver_ = std::make_shared<JAddressResolver>();
    jscheduler::JScheduler scheduler_;
};

// Literal answers come inside resolve; answers of a look-up ("-": none may start) later, on the
// scheduler. Literals: 192.0.2.4, 2001:db8::6; look-ups answer 198.51.100.4 and 2001:db8::66. Where
// fallback is allowed, a host without an address of the kind wanted is still reached: over NAT64 when
// it has only IPv4 addresses, over its own IPv6 address when it has only IPv6 ones; and an address
// refused leaves the target's address of the other family to try (for a NAT64 address, the IPv4
// address it was made from), found or literal.
TEST_F(JUnifiedAddressSourceTest, DecisionTable) {
    enum LookUp { eNone, eIpv4Only, eIpv6Only, eBoth, eFails };
    const struct {
        bool preferHostName;
        bool ipv6;
        bool noFallback;
        bool literalIpv4;
        bool literalIpv6;
        bool hostName;
        LookUp lookUp;
        const char* expected;
        const char* afterRefusal;  // what a resolve after fallBack delivers; "": fallBack has nothing
    } cases[] = {
        // Literal first, IPv6 wanted.
        {false, true, false, true, true, true, eNone, "ipv6 2001:db8::6", "ipv4 192.0.2.4"},
        {false, true, false, true, false, true, eIpv4Only, "ipv6 64:ff9b::c633:6404", "ipv4 198.51.100.4"},
        {false, true, false, false, false, true, eIpv6Only, "ipv6 2001:db8::66", ""},
        {false, true, false, true, false, false, eNone, "ipv6 64:ff9b::c000:204", "ipv4 192.0.2.4"},
        {false, true, false, false, false, false, eNone, "failed 2008 Cannot obtain an IPv6 address", ""},
        {false, true, true, true, false, true, eNone, "ipv6 64:ff9b::c000:204", ""},
        {false, true, true, false, false, true, eNone, "failed 2008 Missing IPv6 address", ""},
        {false, true, false, true, false, true, eFails, "ipv6 64:ff9b::c000:204", "ipv4 192.0.2.4"},
        {false, true, false, false, false, true, eFails, "failed 2008 DNS resolution for \"h.test\" failed",
         ""},
        // Literal first, IPv4 wanted.
        {false, false, false, true, false, true, eNone, "ipv4 192.0.2.4", ""},
        {false, false, false, false, true, false, eNone, "failed 2008 Missing hostname", ""},
        {false, false, false, false, false, true, eBoth, "ipv4 198.51.100.4", "ipv6 2001:db8::66"},
        {false, false, false, false, false, true, eIpv6Only, "ipv6 2001:db8::66", ""},
        {false, false, true, false, false, true, eNone, "failed 2008 Missing IPv4 address", ""},
        {false, false, false, false, true, true, eFails, "failed 2008 DNS resolution for \"h.test\" failed",
         ""},
        // Host name first.
        {true, false, false, true, false, true, eFails, "ipv4 192.0.2.4", ""},
        {true, false, false, true, false, true, eIpv6Only, "ipv4 192.0.2.4", "ipv6 2001:db8::66"},
        {true, false, false, false, false, true, eIpv6Only, "ipv6 2001:db8::66", ""},
        {true, false, true, false, false, true, eIpv6Only, "failed 2025 IPv4 address not available", ""},
        {true, false, true, true, false, true, eIpv6Only, "failed 2025 IPv4 address not available", ""},
        {true, false, true, true, true, false, eNone, "failed 2008 Missing hostname", ""},
        {true, true, false, true, true, false, eNone, "ipv6 2001:db8::6", "ipv4 192.0.2.4"},
        {true, true, false, true, false, false, eNone, "ipv6 64:ff9b::c000:204", "ipv4 192.0.2.4"},
        {true, true, false, false, false, false, eNone, "failed 2008 Missing IPv6 address", ""},
        {true, false, false, true, false, false, eNone, "ipv4 192.0.2.4", ""},
        {true, false, false, false, true, false, eNone, "failed 2008 Missing IPv4 address", ""},
        {true, true, true, false, true, true, eIpv4Only, "failed 2025 IPv6 address not available", ""},
        {true, true, true, true, false, true, eFails, "failed 2008 DNS resolution for \"h.test\" failed", ""},
        {true, true, false, false, true, true, eFails, "ipv6 2001:db8::6", ""},
        {true, true, false, true, false, true, eBoth, "ipv6 2001:db8::66", "ipv4 198.51.100.4"},
        // Both families found: the one not delivered is kept for a refusal, unless no fallback.
        {false, true, false, false, false, true, eBoth, "ipv6 2001:db8::66", "ipv4 198.51.100.4"},
        {true, false, true, false, false, true, eBoth, "ipv4 198.51.100.4", ""},
        {true, true, true, false, false, true, eBoth, "ipv6 2001:db8::66", ""},
        {false, true, true, true, true, true, eNone, "ipv6 2001:db8::6", ""},
        {false, false, false, true, true, true, eNone, "ipv4 192.0.2.4", "ipv6 2001:db8::6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preferHostName ? "prefer host name, " : "") +
                     (c.ipv6 ? "IPv6, " : "IPv4, ") + (c.noFallback ? "no fallback, " : "") +
                     (c.literalIpv4 ? "L4 " : "") + (c.literalIpv6 ? "L6 " : "") + (c.hostName ? "H " : "") +
                     "look-up " + std::to_string(c.lookUp));
        switch (c.lookUp) {
            case eIpv4Only:
                script_.answer({{AF_INET, "198.51.100.4"}});
                break;
            case eIpv6Only:
                script_.answer({{AF_INET6, "2001:db8::66"}});
                break;
            case eFails:
                script_.fail(EAI_NONAME);
                break;
            default:
                script_.answer({{AF_INET6, "2001:db8::66"}, {AF_INET, "198.51.100.4"}});
        }
        const int lookUpsBefore = script_.calls();
        const auto source = std::make_shared<JUnifiedAddressSource>(
            target(c.hostName, c.literalIpv4, c.literalIpv6), c.preferHostName, c.ipv6, c.noFallback);
        const auto listener = std::make_shared<RecordingTarget>();

        source->resolve(&scheduler_, listener);
        EXPECT_EQ(listener->lines.size(), c.lookUp == eNone ? 1u : 0u);
        while (listener->lines.empty()) {
            scheduler_.runOnce(QDSync::kWaitForever);
        }

        EXPECT_THAT(listener->lines, ElementsAre(c.expected));
        EXPECT_EQ(script_.calls() - lookUpsBefore, c.lookUp == eNone ? 0 : 1);
        if (listener->failure._isQDResultError()) {
            EXPECT_THAT(listener->failure.getText(), HasSubstr(" at , junifiedaddresssource.cpp:"));
        }

        // The address delivered was refused: the other family's, at once, and no third one.
        const std::string afterRefusal = c.afterRefusal;
        EXPECT_EQ(source->fallBack(), !afterRefusal.empty());
        if (!afterRefusal.empty()) {
            listener->lines.clear();
            source->resolve(&scheduler_, listener);
            EXPECT_THAT(listener->lines, ElementsAre(afterRefusal));
            EXPECT_FALSE(source->fallBack());
        }
        EXPECT_EQ(script_.calls() - lookUpsBefore, c.lookUp == eNone ? 0 : 1);
    }
}

// A probe of the same address, asked after the source, has heard the look-up once the source's
// own notifier has run.
TEST_F(JUnifiedAddressSourceTest, ASourceCancelledOrDroppedBeforeTheAnswerTellsNobody) {
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "cancelled");
        script_.answer({{AF_INET, "198.51.100.4"}});
        script_.close();
        const JAddressPtr address = target(true, false, false);
        auto source = std::make_shared<JUnifiedAddressSource>(address, false, false, false);
        const auto listener = std::make_shared<RecordingTarget>();
        JResolveJournal journal;
        const auto probe = JJournaledCallback::make("probe", journal);

        source->resolve(&scheduler_, listener);
        address->resolve(&scheduler_, probe);
        if (dropped) {
            source.reset();
        } else {
            source->cancel();
        }
        script_.open();
        while (journal.lines().empty()) {
            scheduler_.runOnce(QDSync::kWaitForever);
        }

        EXPECT_THAT(journal.lines(), ElementsAre("probe: 198.51.100.4 ::"));
        EXPECT_THAT(listener->lines, IsEmpty());
    }
}

}  // namespace
}  // namespace sockets::jinet
