/*
 * Tests the SOCKS stage against a loopback plan in which the test plays the proxy. The test reads
 * the stage's request with take, feeds reply bytes with serve, and closes the server end when a
 * case needs it. For each started stage, the fixture builds one target address over its own
 * resolver and keeps a weak pointer to it, so teardown can wait for the address to go. Each test
 * runs the scheduler until the runner ends. It then checks the outcome, the failure's code and
 * text, that no socket watch is left, and, where it matters, that nothing reached the proxy.
 */
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/platform/QDPlatform.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jinet/connect/testing/JLoopbackStagePlan.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using testing::JLoopbackStagePlan;
using testing::JPlanRunner;

// Copies the bytes one char each, so embedded zero bytes stay in the string and EXPECT_EQ compares
// the whole buffer, as the literals with explicit lengths need.
std::string textOf(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The login name the stage sends as user id.
std::string userName() {
    QDString name;
    // The call's result is cast away, so a failed look-up does not stop the test; the expected
    // request then carries whatever name is left.
    static_cast<void>(QDPlatform::getUserName(name, false));
    return name.c_str();
}

// The stage in a plan whose socket is connected to the test, which plays the proxy.
class JSocksProxyConnectorStageTest : public ::testing::Test {
protected:
    // A look-up's worker may still hold the address after its answer; the resolver must not go on
    // that worker.
    ~JSocksProxyConnectorStageTest() override {
        // The plan goes first so that no stage still holds an address; the loop then spins until
        // every address recorded by start has expired, before any member, the resolver among them,
        // is destroyed.
        plan_.reset();
        for (const std::weak_ptr<JAddress>& address : made_) {
            while (!address.expired()) {
                std::this_thread::yield();
            }
        }
    }

    // A new plan of the stage for the target, started.
    std::shared_ptr<JSocksProxyConnectorStage> start(const char* hostName, const char* ipv4) {
        // A null ipv4 leaves the address at 0, so the stage must look the host name up; otherwise
        // testing::ipv4 packs the dotted text and no look-up is needed.
        const auto target = std::make_shared<JAddress>(
            resolver_, QDString(hostName), ipv4 != nullptr ? testing::ipv4(ipv4) : 0, jscheduler::IPV6{});
        // Only a weak pointer is kept, so this record never extends the address's life.
        made_.push_back(target);
        auto stage = std::make_shared<JSocksProxyConnectorStage>(false, false);
        stage->setTarget(target, 443);
        plan_->start({stage});
        return stage;
    }

    // The request for 192.0.2.10:443 with the process's user.
    std::string expectedRequest() const {
        // Built by the stage's own buildRequest, so the proxy-playing tests check only that the
        // stage sends exactly this; the first test checks the bytes themselves.
        return textOf(JSocksProxyConnectorStage::buildRequest(testing::ipv4("192.0.2.10"), 443,
                                                              QDString(userName().c_str())));
    }

    jscheduler::JScriptedResolver script_;
    const std::shared_ptr<JAddressResolver> resolver_ = std::make_shared<JAddressResolver>();
    std::unique_ptr<JLoopbackStagePlan> plan_ = std::make_unique<JLoopbackStagePlan>();
    std::vector<std::weak_ptr<JAddress>> made_;
};

TEST_F(JSocksProxyConnectorStageTest, TheRequestCarriesPortAddressAndUserId) {
    EXPECT_EQ(
        textOf(JSocksProxyConnectorStage::buildRequest(testing::ipv4("192.0.2.10"), 443, QDString("alice"))),
        std::string("\x04\x01\x01\xBB\xC0\x00\x02\x0A"
                    "alice\x00",
                    14));
    EXPECT_EQ(textOf(JSocksProxyConnectorStage::buildRequest(testing::ipv4("10.1.2.3"), 1080, QDString(""))),
              std::string("\x04\x01\x04\x38\x0A\x01\x02\x03\x00", 9));
}

TEST_F(JSocksProxyConnectorStageTest, RepliesTable) {
    // The port and address bytes that follow version and code in an 8-byte reply; their values
    // change no outcome here.
    const std::string address6("\x01\xBB\xC0\x00\x02\x0A", 6);
    // A reply with first byte 0 or 4 and code 0x5A completes; version 5 and codes 89 and 94 count
    // as malformed, 91 to 93 get their own texts, and a close before 8 bytes fails with 2014.
    const struct {
        const char* name;
        std::vector<std::string> pieces;  // each sent once the stage has taken the one before
        bool closeAfter;
        QDResultCode code;    // 0: completed
        const char* message;  // in the failure's text
    } cases[] = {
        {"version 0 granted", {std::string("\x00\x5A", 2) + address6}, false, 0, ""},
        {"version 4 granted", {std::string("\x04\x5A", 2) + address6}, false, 0, ""},
        {"3 then 5 bytes", {std::string("\x00\x5A\x01", 3), address6.substr(1)}, false, 0, ""},
        {"version 5",
         {std::string("\x05\x5A", 2) + address6},
         false,
         4002,
         "Malformed reply from SOCKS server"},
        {"code 89",
         {std::string("\x00\x59", 2) + address6},
         false,
         4002,
         "Malformed reply from SOCKS server"},
        {"code 91", {std::string("\x00\x5B", 2) + address6}, false, 4002, "SOCKS request rejected or failed"},
        {"code 92",
         {std::string("\x00\x5C", 2) + address6},
         false,
         4002,
         "SOCKS server cannot connect to identd"},
        {"code 93",
         {std::string("\x00\x5D", 2) + address6},
         false,
         4002,
         "User name does not match identd name"},
        {"code 94",
         {std::string("\x00\x5E", 2) + address6},
         false,
         4002,
         "Malformed reply from SOCKS server"},
        {"closed after 5 bytes",
         {std::string("\x00\x5A\x01\xBB\xC0", 5)},
         true,
         2014,
         "Failed to read the SOCKS response"},
        {"closed at once", {}, true, 2014, "Failed to read the SOCKS response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh stage in the same plan; the target carries its address, so no
        // look-up happens.
        start("", "192.0.2.10");
        EXPECT_EQ(plan_->take(expectedRequest().size()), expectedRequest());
        for (const std::string& piece : c.pieces) {
            // The runner must not have heard from the stage before each piece, which shows that a
            // partial reply, such as the first 3 bytes of "3 then 5 bytes", keeps it reading.
            ASSERT_EQ(plan_->runner().calls(), 0);
            plan_->serve(piece);
        }
        if (c.closeAfter) {
            plan_->server()->close();
        }
        ASSERT_TRUE(plan_->runUntilEnded());
        EXPECT_EQ(plan_->runner().outcome(), c.code == 0 ? JPlanRunner::eCompleted : JPlanRunner::eFailed);
        // A completed run leaves the failure code at 0, which is what the table's code 0 stands
        // for.
        EXPECT_EQ(plan_->runner().failure().getCode(), c.code) << plan_->runner().failure().getText();
        EXPECT_NE(std::string(plan_->runner().failure().getText()).find(c.message), std::string::npos)
            << plan_->runner().failure().getText();
        // Whatever the outcome, the stage must have dropped its socket watch.
        EXPECT_TRUE(plan_->scheduler().watches().empty());
    }
}

TEST_F(JSocksProxyConnectorStageTest, AReadinessEventWithNothingToReadKeepsWaiting) {
    const auto stage = start("", "192.0.2.10");
    plan_->take(expectedRequest().size());
    // A read event delivered by hand while the proxy has sent nothing must neither fail nor
    // complete the stage.
    stage->handleSocketEvent(plan_->client(), ISocketEvent::eRead);
    EXPECT_EQ(plan_->runner().calls(), 0);
    // A granted code followed by an all-zero port and address still completes the stage.
    plan_->serve(std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8));
    ASSERT_TRUE(plan_->runUntilEnded());
    EXPECT_EQ(plan_->runner().outcome(), JPlanRunner::eCompleted) << plan_->runner().failure().getText();
}

// A target without an IPv4 address, because its name has only IPv6 ones or does not resolve, fails
// the stage before anything is sent to the proxy, with 4002 and the reason.
TEST_F(JSocksProxyConnectorStageTest, ATargetWithoutAnIpv4AddressFailsBeforeAnythingIsSent) {
    const struct {
        const char* name;
        bool resolves;  // the look-up answers 2001:db8::10; else it finds no such name
        const char* reason;
    } cases[] = {
        {"v6only.test", true, "IPv6 not supported for SOCKS proxies"},
        {"nowhere.test", false, "DNS resolution for \"nowhere.test\" failed at , jdnsutil.cpp:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resolves) {
            script_.answer({{AF_INET6, "2001:db8::10"}});
        } else {
            script_.fail(EAI_NONAME);
        }
        // A new plan per case, so the second case starts without the first one's socket or runner
        // state.
        plan_ = std::make_unique<JLoopbackStagePlan>();
        start(c.name, nullptr);
        ASSERT_TRUE(plan_->runUntilEnded());
        EXPECT_EQ(plan_->runner().outcome(), JPlanRunner::eFailed);
        const std::string text = plan_->runner().failure().getText();
        EXPECT_EQ(plan_->runner().failure().getCode(), 4002u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // Only the failed look-up nests its cause under the reason, on its own indented line.
        if (!c.resolves) {
            EXPECT_NE(text.find("\n\tAddress resolution failed"), std::string::npos) << text;
        }
        // The look-up was made for exactly the target's name, and nothing reached the proxy's end.
        EXPECT_EQ(script_.lastHost(), c.name);
        EXPECT_EQ(plan_->server()->getBytesAvailable(), 0u);
    }
}

// Hears the answer of a look-up the test asked for itself.
class AnswerSeen : public IAddressResolvedCallback {
public:
    void handleAddressResolved(jscheduler::IPV4 /*ipv4*/, const jscheduler::IPV6& /*ipv6*/) override {
        seen = true;
    }
    void handleAddressResolveFailed(const QDResult& /*cause*/) override { seen = true; }

    bool seen = false;
};

TEST_F(JSocksProxyConnectorStageTest, ACancelDuringTheLookUpLeavesTheProxyUntouched) {
    script_.answer({{AF_INET, "127.0.0.1"}});
    // Close and open bracket the cancel, so the scripted answer is released only after the runner
    // has been cancelled.
    script_.close();
    start("late.test", nullptr);
    ASSERT_EQ(made_.size(), 1u);
    // The test's own look-up joins the stage's, after it, so its answer comes after the stage's.
    const auto seen = std::make_shared<AnswerSeen>();
    made_.back().lock()->resolve(&plan_->scheduler(), seen);
    plan_->runner().director().cancel();
    EXPECT_EQ(plan_->runner().outcome(), JPlanRunner::eCancelled);
    script_.open();
    // Waits at most kPatiencePasses scheduler passes of kPassMs each for the test's own answer.
    for (int pass = 0; pass < JPlanRunner::kPatiencePasses && !seen->seen; ++pass) {
        plan_->scheduler().runOnce(JPlanRunner::kPassMs);
    }
    ASSERT_TRUE(seen->seen);
    // One more pass with no wait lets anything the stage's late answer set off run before the
    // checks.
    plan_->scheduler().runOnce(0);
    EXPECT_EQ(plan_->server()->getBytesAvailable(), 0u);
    // The single call is the cancel's report; the late answer must add none and must send nothing
    // to the proxy.
    EXPECT_EQ(plan_->runner().calls(), 1);
    EXPECT_TRUE(plan_->scheduler().watches().empty());
}

}  // namespace
}  // namespace sockets::jinet
