/*
 * Drives the connect and HTTP exchange binders against a scripted world with a fake-clock
 * scheduler, a spec provider that records its calls, and a compiler whose stages can be scripted
 * per host. The tests cover how a failure re-acquires or reaches the client, how a way already
 * refused or failed is skipped, time-out, cancellation, destruction while acquiring, a client that
 * drops its connector from inside the outcome callback, and the simple and WebSocket binders. Each
 * case builds a fresh rig and ends with cancel, so no run leaks into the next case.
 */
#include "sockets/jinet/connect/JConnectBinderBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JCifoConnectBinder.h"
#include "sockets/jinet/connect/JHttpExchangeBinder.h"
#include "sockets/jinet/connect/JSimpleConnectBinder.h"
#include "sockets/jinet/connect/JWebSocketConnectBinder.h"
#include "sockets/jinet/connect/JWebSocketSocketProvider.h"
#include "sockets/jinet/connect/testing/JRecordingConnectListener.h"
#include "sockets/jinet/connect/testing/JRecordingExchangeListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectWorld.h"

namespace sockets::jinet {
namespace {

JAddressPtr binderAddress(const std::string& host) {
    // Every test address differs only by host name, which the provider's recorded calls
    // ("reacquire b.test ...") use to show which address failed.
    return std::make_shared<JAddress>(nullptr, QDString(host.c_str()), 0x7F000001u, jscheduler::IPV6{});
}

bool binderLogged(const QDLogCapture& log, const std::string& ending) {
    // Matches on the end of each line because the binder puts its log prefix, or nothing, in front
    // of the failure text.
    const std::vector<std::string> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
        return message.size() >= ending.size() &&
               message.compare(message.size() - ending.size(), ending.size(), ending) == 0;
    });
}

// A scheduler on a fake clock, a connection-spec provider whose compiler's stages hang, three addresses.
struct BinderRig : testing::JScriptedConnectWorld {
    // The base spec that every answer starts from or copies.
    BinderRig() { spec->port = 8080; }

    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    const JAddressList addresses{binderAddress("a.test"), binderAddress("b.test"), binderAddress("c.test")};
    const std::shared_ptr<testing::JRecordingConnectListener> listener =
        std::make_shared<testing::JRecordingConnectListener>();
    const std::shared_ptr<testing::JRecordingExchangeListener> exchangeListener =
        std::make_shared<testing::JRecordingExchangeListener>();
};

// The connect binder gets the prefix "HTTPS connect", so its failure lines start with that name.
// The exchange binder gets no prefix.
std::shared_ptr<JCifoConnectBinder> makeCifoBinder(BinderRig& rig) {
    std::shared_ptr<JCifoConnectBinder> binder;
    EXPECT_EQ(JCifoConnectBinder::create(binder).getCode(), 2000u);
    binder->setConfig(&rig.config);
    binder->setLogPrefix("HTTPS connect");
    binder->setSpecProvider(rig.specProvider);
    binder->setAddresses(rig.addresses, 0);
    binder->setListener(rig.listener);
    return binder;
}

JHttpExchangeBinderPtr makeExchangeBinder(BinderRig& rig) {
    JHttpExchangeBinderPtr binder;
    EXPECT_EQ(JHttpExchangeBinder::create(binder).getCode(), 2000u);
    binder->setConfig(&rig.config);
    binder->setSpecProvider(rig.specProvider);
    binder->setAddresses(rig.addresses, 0);
    binder->setListener(rig.exchangeListener);
    return binder;
}

// Records like its base and drops the client's connector as soon as it hears the outcome.
class DroppingConnectListener : public testing::JRecordingConnectListener {
public:
    void handleConnected(const jscheduler::JSocketPtr& connected, uint32_t index) override {
        JRecordingConnectListener::handleConnected(connected, index);
        // Drops the last owner of the binder from inside the binder's own callback. This works
        // only because the binder holds itself until the report returns.
        connector.reset();
    }
    void handleConnectFailed(QDResultCode code) override {
        JRecordingConnectListener::handleConnectFailed(code);
        connector.reset();
    }
    ISocketConnectorPtr connector;
};

// One row: a failure on index with code, the by-name flag of the answered spec, the expected end
// of the log line, the provider calls after the first acquire, and the single event the client
// hears.
struct FailureCase {
    int32_t index;
    QDResultCode code;
    bool byName;
    const char* line;
    std::vector<std::string> specCalls;  // after "acquire"
    std::string clientHears;             // empty: nothing
};

// Rows 1–3 re-acquire silently for the failed address: a refusal with flag 0, or a by-address 4002
// with flag 1. Rows 4–6 reach the client: 4002 by name, an index of -1, and 2024.
const std::vector<FailureCase> kFailureCases = {
    {1, 4005, false, "authentication failure", {"reacquire b.test 0"}, ""},
    {2, 4005, true, "authentication failure", {"reacquire c.test 0"}, ""},
    {2, 4002, false, "possible no-DNS failure", {"reacquire c.test 1"}, ""},
    {2, 4002, true, "connect failure, code=4002", {}, "failed 4002"},
    {-1, 4005, false, "connect failure, code=4005", {}, "failed 4005"},
    {-1, 2024, true, "connect failure, code=2024", {}, "failed 2024"},
};

std::string describe(const FailureCase& failure) {
    return "index " + std::to_string(failure.index) + ", code " + std::to_string(failure.code) +
           (failure.byName ? ", by name" : ", by address");
}

TEST(JConnectBinderBaseTest, AFailureReacquiresOrReachesTheClientPerTheTableThroughBothReports) {
    // Each row runs through both binders, because the connect binder takes a bare code and the
    // exchange binder takes a QDResult.
    for (const bool exchange : {false, true}) {
        for (const FailureCase& failure : kFailureCases) {
            SCOPED_TRACE((exchange ? "exchange binder: " : "connect binder: ") + describe(failure));
            BinderRig rig;
            QDLogCapture log;
            ASSERT_TRUE(log.attach());
            const std::shared_ptr<JCifoConnectBinder> connect = exchange ? nullptr : makeCifoBinder(rig);
            const JHttpExchangeBinderPtr http = exchange ? makeExchangeBinder(rig) : nullptr;
            JClientTransactionBinder& binder =
                exchange ? static_cast<JClientTransactionBinder&>(*http) : *connect;
            binder.start(&rig.scheduler, 60000);
            // Set before answer, because the binder reads the flag when the answer binds the spec.
            rig.spec->resolveByName = failure.byName;
            ASSERT_TRUE(rig.specProvider->answer(rig.spec));
            if (exchange) {
                http->handleHttpCifoFailed(QDResult(failure.code, "scripted failure"), failure.index);
            } else {
                connect->handleConnectionFailed(failure.code, failure.index);
            }
            // Every run starts with "acquire" from start, and the row's calls must follow it in
            // order.
            std::vector<std::string> calls{"acquire"};
            calls.insert(calls.end(), failure.specCalls.begin(), failure.specCalls.end());
            EXPECT_EQ(rig.specProvider->calls(), calls);
            const std::vector<std::string>& heard =
                exchange ? rig.exchangeListener->events : rig.listener->events;
            EXPECT_EQ(heard, failure.clientHears.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{failure.clientHears});
            EXPECT_TRUE(binderLogged(log, failure.line));
            if (exchange) {
                // Stops any re-acquisition still pending before the rig is destroyed.
                http->cancel();
            } else {
                connect->cancel();
            }
        }
    }
}

// A provider that answers a re-acquisition with a way the proxy refused (type, proxy and authentication
// info), or with a way whose connect by address failed, ends the request with that way's failure; another
// way is tried.
TEST(JConnectBinderBaseTest, AWayThatWasRefusedOrFailedIsNotTriedAgainButAnotherIs) {
    // A refusal and a connect error, each through both binders. Only the flag that the provider
    // records differs between them.
    for (const QDResultCode code : {QDNetworkError::eAuthError, QDNetworkError::eConnectError}) {
        for (const bool exchange : {false, true}) {
            SCOPED_TRACE(std::to_string(code) + (exchange ? ", exchange binder" : ", connect binder"));
            BinderRig rig;
            const std::shared_ptr<JCifoConnectBinder> connect = exchange ? nullptr : makeCifoBinder(rig);
            const JHttpExchangeBinderPtr http = exchange ? makeExchangeBinder(rig) : nullptr;
            JClientTransactionBinder& binder =
                exchange ? static_cast<JClientTransactionBinder&>(*http) : *connect;
            const auto fail = [&](const char* text, int32_t index) {
                if (exchange) {
                    http->handleHttpCifoFailed(QDResult(code, std::string(text)), index);
                } else {
                    connect->handleConnectionFailed(code, index);
                }
            };
            // Matches the table: refusal re-acquires with 0, a connect error with 1.
            const std::string flag = code == QDNetworkError::eAuthError ? " 0" : " 1";
            // Differs from the base spec only in its auth status, so the provider's answer counts
            // as a new way.
            const auto other = std::make_shared<JConnectionSpec>(*rig.spec);
            other->authInfo.status = eAuthStatusProxy;
            binder.start(&rig.scheduler, 60000);
            ASSERT_TRUE(rig.specProvider->answer(rig.spec));
            // Index 0 fails, which leads to "reacquire a.test".
            fail("the first way's failure", 0);
            ASSERT_TRUE(rig.specProvider->answer(other));
            // The new way is compiled a second time, so the provider has now been asked for its
            // compiler twice.
            EXPECT_EQ(rig.specProvider->compilerRequests(), 2);
            fail("the other way's failure", 1);
            // A copy of the first way, which was already refused or failed. The binder must not
            // compile it again but instead end with that way's failure.
            ASSERT_TRUE(rig.specProvider->answer(std::make_shared<JConnectionSpec>(*rig.spec)));

            EXPECT_EQ(
                rig.specProvider->calls(),
                (std::vector<std::string>{"acquire", "reacquire a.test" + flag, "reacquire b.test" + flag}));
            // Still two after the third answer: the repeated way never reached the compiler.
            EXPECT_EQ(rig.specProvider->compilerRequests(), 2);
            EXPECT_EQ(exchange ? rig.exchangeListener->events : rig.listener->events,
                      std::vector<std::string>{"failed " + std::to_string(code)});
            if (exchange) {
                // The exchange client gets the first way's text, not the later one's.
                EXPECT_EQ(std::string(rig.exchangeListener->failure.getText()), "the first way's failure");
            }
            binder.cancel();
        }
    }
}

TEST(JConnectBinderBaseTest, ASilentProviderTimesOutWithItsRequestWithdrawn) {
    BinderRig rig;
    const std::shared_ptr<JCifoConnectBinder> binder = makeCifoBinder(rig);
    // The provider never answers. After the full 10000 ms the binder withdraws its request
    // ("cancel") and the client hears 2024.
    binder->start(&rig.scheduler, 10000);
    rig.runFor(10000);
    EXPECT_EQ(rig.specProvider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
    EXPECT_EQ(rig.listener->events, std::vector<std::string>{"failed 2024"});

    // The exchange binder reuses the same rig and reports the same silence as "timed out" rather
    // than a code.
    const JHttpExchangeBinderPtr exchange = makeExchangeBinder(rig);
    exchange->start(&rig.scheduler, 10000);
    rig.runFor(10000);
    EXPECT_EQ(rig.exchangeListener->events, std::vector<std::string>{"timed out"});
}

TEST(JConnectBinderBaseTest, CancelWithdrawsAndStopsTheCoordinatorSilently) {
    BinderRig rig;
    // a.test would connect after 500 ms, so the second binder below has a real attempt to stop.
    rig.compiler.script("a.test", {testing::JStageScript::Outcome::kConnect, 500, 0});
    const std::shared_ptr<JCifoConnectBinder> acquiring = makeCifoBinder(rig);
    acquiring->start(&rig.scheduler, 60000);
    acquiring->cancel();
    EXPECT_EQ(rig.specProvider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
    // After cancel, the provider no longer takes an answer for the withdrawn request.
    EXPECT_FALSE(rig.specProvider->answer(rig.spec));

    const std::shared_ptr<JCifoConnectBinder> connecting = makeCifoBinder(rig);
    connecting->start(&rig.scheduler, 60000);
    ASSERT_TRUE(rig.specProvider->answer(rig.spec));
    connecting->cancel();
    // The whole 60000 ms pass with no event, even though the scripted connect would have finished
    // at 500 ms.
    rig.runFor(60000);
    EXPECT_TRUE(rig.listener->events.empty());
}

TEST(JConnectBinderBaseTest, ABinderDestroyedWhileAcquiringWithdrawsAndIsNotAnswered) {
    BinderRig rig;
    std::shared_ptr<JCifoConnectBinder> binder = makeCifoBinder(rig);
    binder->start(&rig.scheduler, 60000);
    // Destruction alone withdraws the request. No cancel call is made.
    binder.reset();
    EXPECT_EQ(rig.specProvider->calls(), (std::vector<std::string>{"acquire", "cancel"}));
    EXPECT_FALSE(rig.specProvider->answer(rig.spec));
    rig.runFor(60000);
    EXPECT_TRUE(rig.listener->events.empty());
}

// The coordinator's attempts must not outlive their binder's report into nobody, whether the client
// drops its binder while the run goes on or while it hears the outcome.
TEST(JConnectBinderBaseTest, AClientMayDropItsConnectorMidRunOrWhileHearingTheOutcome) {
    for (const auto outcome :
         {testing::JStageScript::Outcome::kConnect, testing::JStageScript::Outcome::kFail}) {
        const bool connects = outcome == testing::JStageScript::Outcome::kConnect;
        SCOPED_TRACE(connects ? "connects" : "fails");
        {
            BinderRig rig;
            // A single scripted host; the run goes on after the binder is dropped.
            rig.compiler.script("a.test", {outcome, 500, 4002});
            std::shared_ptr<JCifoConnectBinder> binder = makeCifoBinder(rig);
            binder->start(&rig.scheduler, 60000);
            ASSERT_TRUE(rig.specProvider->answer(rig.spec));
            binder.reset();
            rig.runFor(60000);
            EXPECT_TRUE(rig.listener->events.empty());
        }
        {
            BinderRig rig;
            // All three hosts are scripted alike, so whichever attempt finishes first gives the
            // same event.
            for (const char* host : {"a.test", "b.test", "c.test"}) {
                rig.compiler.script(host, {outcome, 500, 4002});
            }
            const auto dropping = std::make_shared<DroppingConnectListener>();
            std::shared_ptr<JCifoConnectBinder> binder = makeCifoBinder(rig);
            binder->setListener(dropping);
            binder->start(&rig.scheduler, 60000);
            // The listener now holds the only pointer to the binder and drops it while hearing the
            // outcome.
            dropping->connector = std::move(binder);
            ASSERT_TRUE(rig.specProvider->answer(rig.spec));
            rig.runFor(60000);
            // Exactly one event, either "connected 0" or "failed 4002", with no second report from
            // a destroyed binder.
            EXPECT_EQ(dropping->events, std::vector<std::string>{connects ? "connected 0" : "failed 4002"});
        }
    }
}

TEST(JConnectBinderBaseTest, TheSimpleBinderMeetingAFailureByAddressReacquiresForItsTarget) {
    BinderRig rig;
    // a.test fails with 4002 at 100 ms, inside the runFor(200) below.
    rig.compiler.script("a.test", {testing::JStageScript::Outcome::kFail, 100, 4002});
    std::shared_ptr<JSimpleConnectBinder> binder;
    ASSERT_EQ(JSimpleConnectBinder::create(rig.addresses[0], rig.config.createTcpSocketCreator(false), binder)
                  .getCode(),
              2000u);
    binder->setConfig(&rig.config);
    binder->setSpecProvider(rig.specProvider);
    binder->setListener(rig.listener);
    binder->start(&rig.scheduler, 60000);
    ASSERT_TRUE(rig.specProvider->answer(rig.spec));
    rig.runFor(200);
    // The failure was by address and not by name, so the binder re-acquires for its one target
    // with flag 1.
    EXPECT_EQ(rig.specProvider->calls(), (std::vector<std::string>{"acquire", "reacquire a.test 1"}));
    // The provider now has the target reached by its name: another way, which is tried.
    rig.compiler.script("a.test", {testing::JStageScript::Outcome::kConnect, 100, 0});
    const auto byName = std::make_shared<JConnectionSpec>(*rig.spec);
    byName->resolveByName = true;
    // Same spec reached by name: another way, which connects this time.
    ASSERT_TRUE(rig.specProvider->answer(byName));
    rig.runFor(200);
    EXPECT_EQ(rig.listener->events, std::vector<std::string>{"connected 0"});
}

TEST(JConnectBinderBaseTest, TheWebSocketBinderTakesTheProtocolCompilerOnce) {
    BinderRig rig;
    std::shared_ptr<JWebSocketConnectBinder> binder;
    ASSERT_EQ(
        JWebSocketConnectBinder::create(
            QDString("host"), QDString("/"), QDString(), jhttp::JHttpHeaderList(), false, false,
            std::make_shared<JWebSocketSocketProvider::WebSocketHandshakeListenerAdapter>(nullptr), binder)
            .getCode(),
        2000u);
    binder->setConfig(&rig.config);
    binder->setSpecProvider(rig.specProvider);
    binder->setAddresses({rig.addresses[0]}, 0);
    binder->setListener(rig.listener);
    binder->start(&rig.scheduler, 60000);
    ASSERT_TRUE(rig.specProvider->answer(rig.spec));
    // A refusal on the single address, which re-acquires.
    binder->handleConnectionFailed(4005, 0);
    // Another way: the one refused is not tried again.
    const auto other = std::make_shared<JConnectionSpec>(*rig.spec);
    // A different proxy port makes it another way.
    other->proxy.port = 3128;
    ASSERT_TRUE(rig.specProvider->answer(other));
    // The provider was asked for its compiler once, yet the scripted compiler saw two starts, one
    // for each way.
    EXPECT_EQ(rig.specProvider->compilerRequests(), 1);
    EXPECT_EQ(rig.compiler.starts().size(), 2u);
    binder->cancel();
}

}  // namespace
}  // namespace sockets::jinet
