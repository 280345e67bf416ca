/*
 * Drives Basic and NTLM sessions through the shared base using a scripted credentials source. It
 * checks that each scheme turns the source's refusals into the same listener outcomes, and that it
 * asks and withdraws under the proxy key and then the realm key. It also checks that a realm-less
 * Basic challenge uses an empty realm, and that an unexpected time-out is logged and then
 * reported.
 */
#include "sockets/jinet/auth/JAuthSessionBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/auth/JBasicAuthenticator.h"
#include "sockets/jinet/auth/JQdNtlmAuthenticator.h"
#include "sockets/jinet/auth/JSystemCredentials.h"
#include "sockets/jinet/auth/testing/JAuthSessionTesting.h"

namespace sockets::jinet {
namespace {

using testing::JRecordingAuthListener;
using testing::startSession;
using Outcomes = std::vector<std::string>;

std::string keyText(const JCredentialsKey& key) {
    // Writes a key as "scheme|qualifier", the form the expected call lists use.
    return std::string(key.getScheme().c_str()) + "|" + key.getQualifier().c_str();
}

// A source that answers every request through a scripted call on its listener and writes down
// the keys of every call.
class ScriptedSource : public ICredentialsSource {
public:
    explicit ScriptedSource(std::function<void(IAcquireCredentialsListener&)> answer)
        : answer_(std::move(answer)) {}

    // Always answers yes, so only the scripted answer decides the outcome.
    bool hasCredentials(const JCredentialsKey&, const JCredentialsKey&) override { return true; }
    void getCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                        IAcquireCredentialsListener* listener) override {
        calls.push_back("get " + keyText(first) + " " + keyText(second));
        // The answer is given inside getCredentials, so the listener's outcome is already in place
        // when start returns.
        answer_(*listener);
    }
    void acquireCredentials(const JCredentialsKey&, const JCredentialsKey&, jscheduler::IScheduler*, uint32_t,
                            const std::weak_ptr<IAcquireCredentialsListener>&) override {
        // Acquisition is recorded and never answered.
        calls.push_back("acquire");
    }
    void cancelRequest(const JCredentialsKey& first, const JCredentialsKey& second, jscheduler::IScheduler*,
                       IAcquireCredentialsListener*) override {
        calls.push_back("cancel " + keyText(first) + " " + keyText(second));
    }
    void invalidateCredentials(const JCredentialsKey& first, const JCredentialsKey& second) override {
        calls.push_back("invalidate " + keyText(first) + " " + keyText(second));
    }

    std::vector<std::string> calls;

private:
    std::function<void(IAcquireCredentialsListener&)> answer_;
};

struct Scheme {
    const char* name;
    std::function<JAuthFactoryBasePtr()> make;
    const char* challenge;
    const char* realmKey;  // what the session asks under first
};

// Each realmKey is the second key of a request. Basic takes "corp" from its realm parameter; the
// bare "NTLM" challenge gives an empty qualifier.
const Scheme kSchemes[] = {
    {"Basic", [] { return std::make_shared<JBasicAuthenticator>(); }, "Basic realm=\"corp\"", "Basic|corp"},
    {"NTLM", [] { return std::make_shared<JQdNtlmAuthenticator>(); }, "NTLM", "NTLM|"},
};

TEST(JAuthSessionBase, EverySchemeReportsTheSourcesRefusalsAlike) {
    const struct {
        const char* name;
        ICredentialsSourcePtr source;
        Outcomes outcomes;
    } cases[] = {
        {"nothing cached", std::make_shared<JCredentialsStore>(), {"failed 2008 No credentials"}},
        {"logon credentials offered", std::make_shared<JSystemCredentials>(), {"aborted"}},
        {"cancelled",
         std::make_shared<ScriptedSource>([](auto& l) { l.handleCredentialsCancelled(); }),
         {"aborted"}},
        {"failed",
         std::make_shared<ScriptedSource>(
             [](auto& l) { l.handleCredentialsFailed(QDResult(2010, "disk gone")); }),
         {"failed 2010 disk gone"}},
        {"no source", nullptr, {"failed 2035 Parameter check \"source_ != nullptr\" failed"}},
    };
    // Every refusal runs against both schemes with a fresh scheduler and listener. The real store
    // with nothing cached fails, and the system credentials offer logon credentials, which abort.
    // A missing source fails with the parameter-check message from start.
    for (const Scheme& scheme : kSchemes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(scheme.name) + ": " + c.name);
            jscheduler::JScheduler scheduler;
            JRecordingAuthListener listener;
            const auto session = startSession(scheme.make(), c.source, scheme.challenge, listener, scheduler);
            EXPECT_EQ(listener.outcomes, c.outcomes);
        }
    }
}

// The proxy key first, since only it answers: a realm is whatever a proxy claims, and another
// proxy's credentials kept under it must never reach this one.
TEST(JAuthSessionBase, AsksAndWithdrawsUnderTheProxyKeyFirstAndTheRealmKeySecond) {
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        jscheduler::JScheduler scheduler;
        JRecordingAuthListener listener;
        const auto source = std::make_shared<ScriptedSource>([](auto&) {});
        const auto session = startSession(scheme.make(), source, scheme.challenge, listener, scheduler);
        // The cancel is made after the get, to show that withdrawal uses the same keys in the same
        // order.
        session->cancel();
        const std::string keys = std::string(scheme.name) + "|proxy.example : 8080 " + scheme.realmKey;
        EXPECT_EQ(source->calls, (Outcomes{"get " + keys, "cancel " + keys}));
        // This source never answers, so the listener receives no outcome.
        EXPECT_TRUE(listener.outcomes.empty());
    }
}

TEST(JAuthSessionBase, ARealmLessBasicChallengeUsesTheEmptyRealmLikeThePrompt) {
    jscheduler::JScheduler scheduler;
    JRecordingAuthListener listener;
    const auto source =
        std::make_shared<ScriptedSource>([](auto& l) { l.handleCredentialsAcquired(JCredentials()); });
    // The challenge has a charset parameter but no realm, so the realm key's qualifier is empty.
    const auto session = startSession(std::make_shared<JBasicAuthenticator>(), source,
                                      "Basic charset=\"UTF-8\"", listener, scheduler);
    // A second Basic challenge after credentials were supplied makes the session invalidate them
    // under the same two keys.
    session->handleChallenge("Basic");
    EXPECT_EQ(source->calls, (Outcomes{"get Basic|proxy.example : 8080 Basic|",
                                       "invalidate Basic|proxy.example : 8080 Basic|"}));
}

TEST(JAuthSessionBase, AnUnexpectedCredentialsTimeoutIsLoggedThenReported) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    jscheduler::JScheduler scheduler;
    JRecordingAuthListener listener;
    const auto source = std::make_shared<ScriptedSource>([](auto& l) { l.handleCredentialsTimeout(); });
    const auto session = startSession(kSchemes[0].make(), source, kSchemes[0].challenge, listener, scheduler);
    // The time-out reaches the listener as a timeout outcome, not as a failure.
    EXPECT_EQ(listener.outcomes, Outcomes{"timeout"});
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, 3);
    // The message is logged exactly once, before the report.
    EXPECT_EQ(log.records()[0].message,
              "virtual void sockets::jinet::JAuthSessionBase::handleCredentialsTimeout(): unexpected "
              "credentials timeout");
}

}  // namespace
}  // namespace sockets::jinet
