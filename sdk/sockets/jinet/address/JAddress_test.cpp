/*
 * Unit tests for JAddress that use a resolver answering synchronously on the calling thread and
 * one JScheduler the test pumps by hand, so the timing of every outcome is fixed.
 * resolveAndDeliver pairs one resolve with the single runOnce pass that delivers its answer. The
 * tests cover the key, texts and validity derived from the host name and literals, and how the
 * description follows successive look-up results. They also check that every resolve starts a new
 * look-up and that a failure raised inside the resolver call still reaches the caller only through
 * the scheduler.
 */
#include "sockets/jinet/address/JAddress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/address/testing/JResolveJournal.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jinet {
namespace {

using jscheduler::TIpv4List;
using jscheduler::TIpv6List;
using ::testing::ElementsAre;
using testing::ipv4;
using testing::ipv6;
using testing::JJournaledCallback;
using testing::JResolveJournal;
using ::testing::MatchesRegex;

// A resolver that answers inside resolve, on the calling thread, from its script: the lists, or
// the failure when one is set. Counts its look-ups.
class InlineResolver : public IAddressResolver {
public:
    uint32_t getServiceId() const override { return 408; }
    void resolve(const QDString& hostName, const std::weak_ptr<IAddressResolverCallback>& callback) override {
        ++lookUps;
        // The address must still hold its callback when it calls resolve; a failed assertion here
        // returns from resolve without answering.
        const std::shared_ptr<IAddressResolverCallback> alive = callback.lock();
        ASSERT_NE(alive, nullptr);
        // A set failure wins over the lists. A default-constructed failure is used for a
        // successful look-up, as the description test does.
        if (failure._isQDResultError()) {
            alive->handleAddressResolveFailed(hostName, failure);
        } else {
            alive->handleAddressResolved(hostName, ipv4, ipv6);
        }
    }

    TIpv4List ipv4;
    TIpv6List ipv6;
    QDResult failure;
    int lookUps = 0;
};

class JAddressTest : public ::testing::Test {
protected:
    JAddressPtr address(const char* host, const char* literalIpv4 = "", const char* literalIpv6 = "") {
        return std::make_shared<JAddress>(resolver_, QDString(host), ipv4(literalIpv4), ipv6(literalIpv6));
    }

    // One resolve and the scheduler pass that delivers its outcome.
    void resolveAndDeliver(const JAddressPtr& target, const std::shared_ptr<JJournaledCallback>& caller) {
        target->resolve(&scheduler_, caller);
        // One pass is enough: InlineResolver already answered inside resolve, so the outcome only
        // waits on the scheduler.
        scheduler_.runOnce(0);
    }

    const std::shared_ptr<InlineResolver> resolver_ = std::make_shared<InlineResolver>();
    jscheduler::JScheduler scheduler_;
    JResolveJournal journal_;
};

TEST_F(JAddressTest, KeysTextsAndValidityFollowTheHostNameThenTheLiteralIpv4) {
    const struct {
        const char* host;
        const char* ipv4;
        const char* ipv6;
        const char* key;
        const char* hostOrAddress;
        bool valid;
    } cases[] = {
        {"Server.Example.COM", "", "", "server.example.com", "Server.Example.COM", true},
        {"Host.Test", "192.0.2.1", "", "host.test", "Host.Test", true},
        {"", "192.0.2.1", "2001:db8::1", "192.0.2.1", "192.0.2.1", true},
        {"", "", "2001:db8::1", "0.0.0.0", "0.0.0.0", true},
        {"", "", "", "0.0.0.0", "0.0.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + "/" + c.ipv4 + "/" + c.ipv6);
        const JAddressPtr target = address(c.host, c.ipv4, c.ipv6);
        EXPECT_STREQ(target->getKey().c_str(), c.key);
        EXPECT_STREQ(target->getHostOrAddressText().c_str(), c.hostOrAddress);
        EXPECT_EQ(target->isValid(), c.valid);
        EXPECT_STREQ(target->getHostName().c_str(), c.host);
        EXPECT_EQ(target->getIPv4Address(), ipv4(c.ipv4));
        EXPECT_EQ(target->getIPv6Address(), ipv6(c.ipv6));
    }
}

// Each look-up answers the lists or fails; later look-ups replace only what they found.
TEST_F(JAddressTest, TheDescriptionShowsWhatTheLookUpsFound) {
    struct LookUp {
        TIpv4List ipv4;
        TIpv6List ipv6;
    };
    const LookUp v4{{ipv4("198.51.100.7")}, {}};
    const LookUp v6{{}, {ipv6("2001:db8::5")}};
    const LookUp both{{ipv4("198.51.100.7"), ipv4("198.51.100.9")}, {ipv6("2001:db8::5")}};
    const LookUp otherV4{{ipv4("198.51.100.8")}, {}};
    // Both lists empty: the loop turns this into an eNotFound failure rather than an empty
    // success.
    const LookUp failed{{}, {}};
    const struct {
        const char* host;
        const char* literalIpv4;
        std::vector<LookUp> lookUps;
        const char* description;
    } cases[] = {
        {"", "192.0.2.1", {}, "192.0.2.1"},
        {"", "", {}, "0.0.0.0"},
        {"host.test", "", {}, "host.test"},
        {"host.test", "192.0.2.1", {}, "host.test(192.0.2.1<initial>)"},
        {"host.test", "192.0.2.1", {failed}, "host.test(192.0.2.1<initial>)"},
        {"host.test", "192.0.2.1", {v4}, "host.test(198.51.100.7<resolved>)"},
        {"host.test", "", {v6}, "host.test(2001:db8::5<resolved>)"},
        {"host.test", "192.0.2.1", {both}, "host.test(198.51.100.7, 2001:db8::5<resolved>)"},
        {"host.test", "", {both, otherV4, failed}, "host.test(198.51.100.8, 2001:db8::5<resolved>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const JAddressPtr target = address(c.host, c.literalIpv4);
        for (const LookUp& lookUp : c.lookUps) {
            resolver_->ipv4 = lookUp.ipv4;
            resolver_->ipv6 = lookUp.ipv6;
            resolver_->failure =
                lookUp.ipv4.empty() && lookUp.ipv6.empty() ? QDResult(QDError::eNotFound) : QDResult();
            // A fresh caller for each look-up; only the address's description is checked, not
            // these callers' journal lines.
            resolveAndDeliver(target, JJournaledCallback::make("caller", journal_));
        }
        EXPECT_STREQ(target->getDescription().c_str(), c.description);
    }
}

TEST_F(JAddressTest, EveryResolveLooksUpAgainAndAnswersOnlyThroughTheScheduler) {
    resolver_->ipv4 = {ipv4("192.0.2.7")};
    const JAddressPtr target = address("host.test");
    const auto first = JJournaledCallback::make("first", journal_);
    const auto second = JJournaledCallback::make("second", journal_);

    target->resolve(&scheduler_, first);
    // Nothing is journaled inside resolve even though the inline resolver has already answered:
    // the caller hears only when the scheduler runs.
    EXPECT_TRUE(journal_.lines().empty());
    scheduler_.runOnce(0);
    resolver_->ipv4 = {ipv4("192.0.2.8")};
    resolver_->ipv6 = {ipv6("2001:db8::8")};
    target->resolve(&scheduler_, second);
    // Only the first answer is in; the second still waits for its scheduler pass.
    EXPECT_EQ(journal_.lines().size(), 1u);
    scheduler_.runOnce(0);

    // Two look-ups: the finished first answer is not reused, and the second caller gets the new
    // addresses.
    EXPECT_EQ(resolver_->lookUps, 2);
    EXPECT_THAT(journal_.lines(), ElementsAre("first: 192.0.2.7 ::", "second: 192.0.2.8 2001:db8::8"));
}

// The caller waits before the look-up starts: a look-up that fails inside resolve (the resolver's
// pool refusing it) still reaches the caller, and the next resolve starts a new one.
TEST_F(JAddressTest, ALookUpFailingInsideResolveStillReachesTheCaller) {
    resolver_->failure = QDResult(QDError::eSomeError, "Pool stopping");
    const JAddressPtr target = address("host.test");
    const auto caller = JJournaledCallback::make("caller", journal_);

    target->resolve(&scheduler_, caller);
    // Even a failure raised synchronously inside the resolver call is held back until the
    // scheduler pass.
    EXPECT_TRUE(journal_.lines().empty());
    scheduler_.runOnce(0);

    EXPECT_THAT(journal_.lines(), ElementsAre("caller: failed 2001"));
    // Wrapped by the address, then by its notifier.
    EXPECT_THAT(caller->failure().getText(),
                MatchesRegex("Pool stopping(\n\tError occurred at , jaddress\\.cpp:[0-9]+){2}"));
    // Reusing the same caller: the failed look-up did not stick, so a new one starts and a second
    // line is journaled.
    resolveAndDeliver(target, caller);
    EXPECT_EQ(resolver_->lookUps, 2);
    EXPECT_EQ(journal_.lines().size(), 2u);
}

}  // namespace
}  // namespace sockets::jinet
