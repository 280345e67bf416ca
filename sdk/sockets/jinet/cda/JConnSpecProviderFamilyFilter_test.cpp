/*
 * Tests the family filter over a scripted inner provider. Each case builds a FilterRig, asks
 * through the filter, then has the inner provider answer or checks the calls it recorded. The
 * cases cover the flag on the handed copy, one answer per request, silence after cancel or
 * destruction, and plain pass-through of the other operations.
 */
#include "sockets/jinet/cda/JConnSpecProviderFamilyFilter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/testing/JScriptedSpecProvider.h"

namespace sockets::jinet {
namespace {

// Keeps what it was answered.
class RecordingSpecListener : public IConnectionSpecListener {
public:
    void handleSpecAcquired(const JConnectionSpecPtr& spec) override { specs.push_back(spec); }
    void handleSpecAcquireFailed(const QDResult& failure) override { failures.push_back(failure.getCode()); }

    std::vector<JConnectionSpecPtr> specs;
    std::vector<QDResultCode> failures;
};

// Built per case, so each case has a fresh inner provider, filter and client. inner is declared
// before filter, so it is initialised first, which the constructor's use of inner needs.
struct FilterRig {
    explicit FilterRig(uint32_t family)
        : filter(std::make_shared<JConnSpecProviderFamilyFilter>(inner, family)) {}

    const std::shared_ptr<testing::JScriptedSpecProvider> inner =
        std::make_shared<testing::JScriptedSpecProvider>();
    std::shared_ptr<JConnSpecProviderFamilyFilter> filter;
    const std::shared_ptr<RecordingSpecListener> client = std::make_shared<RecordingSpecListener>();
};

TEST(JConnSpecProviderFamilyFilterTest, SetsTheIpv6FlagOfTheFamilyOnACopy) {
    struct Case {
        uint32_t family;
        bool ipv6Given;
        bool ipv6Handed;
    };
    // AF_INET6 sets a cleared flag, AF_INET clears a set one, and AF_INET leaves a cleared one
    // cleared.
    for (const Case& c :
         {Case{AF_INET6, false, true}, Case{AF_INET, true, false}, Case{AF_INET, false, false}}) {
        SCOPED_TRACE(std::to_string(c.family) + (c.ipv6Given ? " given IPv6" : " given IPv4"));
        FilterRig rig(c.family);
        const auto spec = std::make_shared<JConnectionSpec>();
        spec->ipv6 = c.ipv6Given;
        spec->resolveByName = true;
        spec->port = 443;
        rig.filter->acquireSpec(nullptr, rig.client);
        ASSERT_TRUE(rig.inner->answer(spec));
        ASSERT_EQ(rig.client->specs.size(), 1u);
        const JConnectionSpecPtr& handed = rig.client->specs.front();
        // A different pointer shows a copy was handed on; the last check proves the original flag
        // is untouched.
        EXPECT_NE(handed, spec);
        EXPECT_EQ(handed->ipv6, c.ipv6Handed);
        EXPECT_TRUE(handed->resolveByName);
        EXPECT_EQ(handed->port, 443u);
        EXPECT_EQ(spec->ipv6, c.ipv6Given);
    }
}

TEST(JConnSpecProviderFamilyFilterTest, PassesAFailureOnceAndForgetsTheClient) {
    FilterRig rig(AF_INET);
    rig.filter->acquireSpec(nullptr, rig.client);
    ASSERT_TRUE(rig.inner->answerFailure(QDResult(2008, "No ConnSpec for port")));
    EXPECT_EQ(rig.client->failures, std::vector<QDResultCode>{2008});
    // The inner provider's listener is the flag filter, which answers one request only.
    rig.inner->lastRequester()->handleSpecAcquired(std::make_shared<JConnectionSpec>());
    rig.inner->lastRequester()->handleSpecAcquireFailed(QDResult(2008, "again"));
    // The late connection spec and failure both find no client, so only the single first failure
    // is recorded.
    EXPECT_TRUE(rig.client->specs.empty());
    EXPECT_EQ(rig.client->failures.size(), 1u);
}

TEST(JConnSpecProviderFamilyFilterTest, AWithdrawnOrDestroyedFilterAnswersNobody) {
    {
        FilterRig rig(AF_INET6);
        rig.filter->acquireSpec(nullptr, rig.client);
        // The filter ignores the client pointer and cancels with its own flag filter, which
        // lastCancelled matching lastRequester confirms.
        rig.filter->cancelAcquire(nullptr, rig.client.get());
        EXPECT_EQ(rig.inner->calls(), (std::vector<std::string>{"acquire", "cancel"}));
        EXPECT_EQ(rig.inner->lastCancelled(), rig.inner->lastRequester());
        EXPECT_TRUE(rig.client->specs.empty());
    }
    {
        FilterRig rig(AF_INET6);
        rig.filter->acquireSpec(nullptr, rig.client);
        // Dropping the rig's only reference destroys the filter and its flag filter, so the inner
        // provider's weak hold expires and answer reports false.
        rig.filter.reset();
        // The inner provider holds the flag filter weakly: its answer reaches nobody.
        EXPECT_FALSE(rig.inner->answer(std::make_shared<JConnectionSpec>()));
        EXPECT_TRUE(rig.client->specs.empty());
    }
}

TEST(JConnSpecProviderFamilyFilterTest, PassesEveryOtherOperationOnUnchanged) {
    FilterRig rig(AF_INET6);
    const auto address = std::make_shared<JAddress>(nullptr, QDString("a.test"), 0u, jscheduler::IPV6{});
    rig.filter->setPorts({443, 80});
    rig.filter->requestCda();
    rig.filter->reacquireSpec(address, true, nullptr, rig.client);
    EXPECT_EQ(rig.filter->getPorts(), (std::vector<uint32_t>{443, 80}));
    // setPorts and getPorts leave no entry. reacquireSpec is recorded with its host and the true
    // flag as 1, and the client itself is passed through rather than the flag filter.
    EXPECT_EQ(rig.inner->calls(), (std::vector<std::string>{"cda", "reacquire a.test 1"}));
    EXPECT_EQ(rig.inner->lastRequester(), rig.client.get());
}

}  // namespace
}  // namespace sockets::jinet
