/*
 * Tests the authentication-discovery connector against a scripted compiler and credentials store,
 * all on a fake clock. Each test registers authenticator creators in preference order and sets the
 * proxy's challenges and the schemes with stored credentials. It then queues scripted outcomes and
 * runs connect. The fixture checks four things: the stages added, taken from the debug log, the
 * order and timing of the compiler's starts, the store's look-ups and requests, and the single
 * report the recorder receives. Both the scheduler and the compiler share one fake clock, so the
 * delays in the scripted outcomes advance only through runFor.
 */
#include "sockets/jinet/connect/JAuthResolveConnector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/auth/IUserCredentialsStore.h"
#include "sockets/jinet/auth/JAuthFactoryCreatorBase.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/auth/JQdNtlmAuthFactoryCreator.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet {
namespace {

using testing::JStageScript;
using testing::JStageStart;
using Outcome = JStageScript::Outcome;

// NTLM for logon and user credentials, so that every pass has a candidate.
class LogonNtlmCreator : public JAuthFactoryCreatorBase {
public:
    // Offers both the logon and user credential kinds, so NTLM can have a stage in the logon pass
    // and in the prompting pass. Its factory comes from the stock NTLM creator.
    LogonNtlmCreator() : JAuthFactoryCreatorBase(eAuthNtlm, "NTLM", eCredentialLogon | eCredentialUser) {}
    JAuthFactoryBasePtr createFactory() const override { return JQdNtlmAuthFactoryCreator().createFactory(); }
};

// A credentials store that has what the test says and answers every request at once, as scripted.
class ScriptedStore : public IUserCredentialsStore {
public:
    // kCancelled is the default, so every acquire or prompt is cancelled unless a test chooses
    // kAcquired.
    enum class Answer { kAcquired, kCancelled };
    std::vector<std::string> stored;  // schemes with stored credentials
    Answer answer = Answer::kCancelled;
    // "has|acquire|prompt <scheme>|<party> <realm or ->" of each look-up and request
    std::vector<std::string> requests;

    // Builds "scheme|qualifier realm". A second key that was not given shows as "-", and a given
    // but empty realm leaves a trailing space, as in "has NTLM|proxy.test : 3128 ".
    static std::string keysText(const JCredentialsKey& first, const JCredentialsKey& second) {
        return std::string(first.getScheme().c_str()) + "|" + first.getQualifier().c_str() + " " +
               (second.isGiven() ? second.getQualifier().c_str() : "-");
    }
    bool hasCredentials(const JCredentialsKey& first, const JCredentialsKey& second) override {
        requests.push_back("has " + keysText(first, second));
        // Matches on the scheme alone; the party and realm in the keys are ignored.
        return std::find(stored.begin(), stored.end(), first.getScheme().c_str()) != stored.end();
    }
    // This look-up is not recorded, and it always fails with not-found.
    void getCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/,
                        IAcquireCredentialsListener* listener) override {
        listener->handleCredentialsFailed(QDResult(QDError::eNotFound));
    }
    void acquireCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                            jscheduler::IScheduler* /*scheduler*/, uint32_t /*timeoutMs*/,
                            const std::weak_ptr<IAcquireCredentialsListener>& listener) override {
        requests.push_back("acquire " + keysText(first, second));
        answerNow(listener);
    }
    void promptCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                           jscheduler::IScheduler* /*scheduler*/, uint32_t /*timeoutMs*/,
                           const std::weak_ptr<IAcquireCredentialsListener>& listener) override {
        requests.push_back("prompt " + keysText(first, second));
        answerNow(listener);
    }
    // Answers synchronously, from inside the request call. lock() relies on the listener still
    // being alive at that point.
    void answerNow(const std::weak_ptr<IAcquireCredentialsListener>& listener) const {
        if (answer == Answer::kAcquired) {
            listener.lock()->handleCredentialsAcquired(JCredentials());
        } else {
            listener.lock()->handleCredentialsCancelled();
        }
    }
    void cancelRequest(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/,
                       jscheduler::IScheduler* /*scheduler*/,
                       IAcquireCredentialsListener* /*listener*/) override {}
    void invalidateCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/) override {
    }
    void setCredentialsUI(const ICredentialsUIPtr& /*ui*/) override {}
    void setConfig(JInetConfig* /*config*/) override {}
    void load() override {}
    void reload() override {}
    void shutdown() override {}
};

class Recorder : public IConnectorListener {
public:
    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& /*socket*/) override {
        events.push_back("connected " + std::to_string(index));
    }
    void handleConnectFailed(uint32_t index, const QDResult& cause) override {
        text = cause.getText();
        // Cuts the text at " at " to drop the location suffix, so the expectations stay stable;
        // the full text stays in text.
        events.push_back("failed " + std::to_string(index) + " " + std::to_string(cause.getCode()) + " " +
                         text.substr(0, text.find(" at ")));
    }
    void handleConnectCancelled(uint32_t index) override {
        events.push_back("cancelled " + std::to_string(index));
    }
    void handleConnectTimeout(uint32_t index) override {
        events.push_back("timeout " + std::to_string(index));
    }
    std::vector<std::string> events;
    std::string text;  // the last failure's, whole
};

class JAuthResolveConnectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log capture is attached before create, so every message the connector writes is
        // captured.
        ASSERT_TRUE(log.attach());
        provider->setCredentialsStore(store);
        spec->type = eConnectionHttpProxy;
        spec->port = 443;
        spec->proxy = JProxyDescriptor(1, QDString("proxy.test"), 0x0A000002u, jscheduler::IPV6{}, 3128);
        record->status = 407;
        // The connector is given index 3 in init, which is why every recorded event ends up
        // carrying 3.
        ASSERT_EQ(JAuthResolveConnector::create(connector).getCode(), 2000u);
        connector->init(
            std::make_shared<JAddress>(nullptr, QDString("server.test"), 0x0A000001u, jscheduler::IPV6{}), 3,
            nullptr);
        connector->setAuthProvider(provider);
        connector->setConfig(&config);
        connector->setSpecCompiler(&compiler);
        connector->setListener(&recorder);
        connector->setSpec(spec, record);
    }
    void TearDown() override {
        // Cancelling stops any stage still running before the fixture's members are destroyed.
        connector->cancel();
        log.detach();
    }
    void runFor(uint64_t ms) { jscheduler::runFakeMilliseconds(*clock, scheduler, ms); }
    std::vector<std::string> messagesStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& message : log.messages()) {
            // rfind with position 0 only matches at the start, so this acts as a prefix test.
            if (message.rfind(start, 0) == 0) {
                found.push_back(message);
            }
        }
        return found;
    }

    QDLogCapture log;
    // The clock is shared with the scheduler and the compiler, so scripted delays and time limits
    // advance only by runFor.
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};
    JInetConfig config;
    testing::JScriptedConnectCompiler compiler{clock};
    const std::shared_ptr<JAuthProvider> provider = std::make_shared<JAuthProvider>();
    const std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    const JSpecExtraPtr record = std::make_shared<JSpecExtra>();
    Recorder recorder;
    std::shared_ptr<JAuthResolveConnector> connector;
};

TEST_F(JAuthResolveConnectorTest, OrdersTheStagesByPassAndCreatorAndPromptsOnce) {
    provider->addFactoryCreator(std::make_shared<LogonNtlmCreator>());
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    record->challenges = {QDString("NTLM"), QDString("Basic realm=\"squid\"")};
    store->stored = {"Basic"};
    // Each outcome fails 10 ms after its start with code 4005. Because 4005 counts as a refusal,
    // the run moves on to the next stage.
    compiler.queue({Outcome::kFail, 10, 4005});
    compiler.queue({Outcome::kFail, 10, 4005});
    connector->connect(&scheduler, 30000);
    runFor(100);
    const std::string proxy = "proxy=" + std::string(spec->proxy.toString().c_str());
    // Pass 1: NTLM has nothing stored and Basic has, so Basic/user is added. Pass 2 adds
    // NTLM/logon. Pass 3 prompts for NTLM, the first creator, and stops there.
    EXPECT_EQ(messagesStartingWith("JAuthResolveConnector: add auth stage"),
              (std::vector<std::string>{
                  "JAuthResolveConnector: add auth stage: " + proxy + ", auth=Basic, cred=user[present]",
                  "JAuthResolveConnector: add auth stage: " + proxy + ", auth=NTLM, cred=logon",
                  "JAuthResolveConnector: add auth stage: " + proxy + ", auth=NTLM, cred=user[prompt]",
              }));
    EXPECT_EQ(messagesStartingWith("JAuthResolveConnector: proxy"),
              std::vector<std::string>{"JAuthResolveConnector: proxy " +
                                       std::string(spec->proxy.toString().c_str()) +
                                       " supports auth: NTLM, Basic"});
    // The prompt is cancelled, so it never reaches the compiler. That leaves only two starts, at 0
    // ms and 10 ms, each failing.
    EXPECT_EQ(compiler.starts(), (std::vector<JStageStart>{{"server.test", 0, "Basic/user"},
                                                           {"server.test", 10, "NTLM/logon"}}));
    // Stored credentials are looked up for the proxy; the one prompt names it too, with the realm
    // beside it. The user cancelled it.
    EXPECT_EQ(store->requests,
              (std::vector<std::string>{"has NTLM|proxy.test : 3128 ", "has Basic|proxy.test : 3128 squid",
                                        "acquire NTLM|proxy.test : 3128 "}));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 3 4005 All authenticators failed"});
}

TEST_F(JAuthResolveConnectorTest, NoChallengeFailsAtOnce) {
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    // With no challenges nothing matches, and the failure is already reported by the time connect
    // returns, with no runFor.
    connector->connect(&scheduler, 30000);
    EXPECT_EQ(
        messagesStartingWith("JAuthResolveConnector: proxy"),
        std::vector<std::string>{"JAuthResolveConnector: proxy " +
                                 std::string(spec->proxy.toString().c_str()) + " supports auth: (none)"});
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 3 4005 All authenticators failed"});
}

TEST_F(JAuthResolveConnectorTest, TheFirstSuccessEndsTheRunAndLandsInTheCallersSpec) {
    provider->addFactoryCreator(std::make_shared<JQdNtlmAuthFactoryCreator>());
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    record->challenges = {QDString("NTLM"), QDString("Basic realm=\"squid\"")};
    store->stored = {"NTLM", "Basic"};
    compiler.queue({Outcome::kFail, 10, 4005});
    // NTLM/user fails at 10 ms, and Basic/user, starting at 10 ms, connects. The winner's auth
    // info, status 407 included, shows up in the caller's spec.
    compiler.queue({Outcome::kConnect, 10, 0});
    connector->connect(&scheduler, 30000);
    runFor(100);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"connected 3"});
    EXPECT_EQ(compiler.starts(),
              (std::vector<JStageStart>{{"server.test", 0, "NTLM/user"}, {"server.test", 10, "Basic/user"}}));
    EXPECT_EQ(spec->authInfo.scheme, static_cast<uint32_t>(eAuthBasic));
    EXPECT_EQ(spec->authInfo.credentialKind, static_cast<uint32_t>(eCredentialUser));
    EXPECT_EQ(std::string(spec->authInfo.challenge.c_str()), "Basic realm=\"squid\"");
    EXPECT_EQ(spec->authInfo.status, 407u);
    EXPECT_TRUE(record->verified);
}

TEST_F(JAuthResolveConnectorTest, AFailureOtherThanARefusalEndsTheRunAsAnAuthenticationFailure) {
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    provider->addFactoryCreator(std::make_shared<JQdNtlmAuthFactoryCreator>());
    record->challenges = {QDString("Basic realm=\"squid\""), QDString("NTLM")};
    store->stored = {"Basic", "NTLM"};
    // Code 4002 is not a refusal, so it ends the run after the first stage and NTLM is never
    // started.
    compiler.queue({Outcome::kFail, 10, 4002});
    connector->connect(&scheduler, 30000);
    runFor(100);
    EXPECT_EQ(compiler.starts(), (std::vector<JStageStart>{{"server.test", 0, "Basic/user"}}));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 3 4005 scripted failure"});
    EXPECT_NE(recorder.text.find("Authentication discovery failed, code=4002"), std::string::npos)
        << recorder.text;
    // After that failure the caller's spec still carries no scheme.
    EXPECT_EQ(spec->authInfo.scheme, 0u);
}

// Nothing is stored, so no stage is added in the stored pass. Basic/user is prompted for as the
// first preference, and each time credentials are acquired, the attempt fails after 10 ms.
TEST_F(JAuthResolveConnectorTest, TheOnePromptingStageRetriesFiveTimes) {
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    provider->addFactoryCreator(std::make_shared<JQdNtlmAuthFactoryCreator>());
    record->challenges = {QDString("Basic realm=\"squid\""), QDString("NTLM")};
    store->answer = ScriptedStore::Answer::kAcquired;
    for (int attempt = 0; attempt < 6; ++attempt) {
        compiler.queue({Outcome::kFail, 10, 4005});
    }
    connector->connect(&scheduler, 30000);
    runFor(200);
    std::vector<JStageStart> expected;
    // That gives one attempt plus five retries: starts at 0, 10, 20, 30, 40 and 50 ms, each with a
    // fresh acquire.
    for (uint64_t attempt = 0; attempt < 6; ++attempt) {
        expected.push_back({"server.test", attempt * 10, "Basic/user"});
    }
    EXPECT_EQ(compiler.starts(), expected);
    EXPECT_EQ(
        std::count(store->requests.begin(), store->requests.end(), "acquire Basic|proxy.test : 3128 squid"),
        6);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 3 4005 All authenticators failed"});
}

// A 407 that lists a scheme forty times: one stage per pass, one prompt.
TEST_F(JAuthResolveConnectorTest, AChallengeListOfFortyMakesOnePrompt) {
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    provider->addFactoryCreator(std::make_shared<JQdNtlmAuthFactoryCreator>());
    // 39 Basic realms plus one NTLM challenge make forty. Only r0 is ever used, because the first
    // matching challenge wins.
    for (int i = 0; i < 39; ++i) {
        record->challenges.push_back(QDString(("Basic realm=\"r" + std::to_string(i) + "\"").c_str()));
    }
    record->challenges.push_back(QDString("NTLM"));
    connector->connect(&scheduler, 30000);
    runFor(100);
    // Each creator is looked up once in the stored pass, and only the first is prompted for. The
    // single add-stage line is that prompting stage, whose cancellation ends the run with 4005.
    EXPECT_EQ(store->requests,
              (std::vector<std::string>{"has Basic|proxy.test : 3128 r0", "has NTLM|proxy.test : 3128 ",
                                        "acquire Basic|proxy.test : 3128 r0"}));
    EXPECT_EQ(messagesStartingWith("JAuthResolveConnector: add auth stage").size(), 1u);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 3 4005 All authenticators failed"});
}

// Whatever answers 407 on the target's own address is prompted for, naming that address, and
// never gets stored credentials; the realm it claims is kept nowhere.
TEST_F(JAuthResolveConnectorTest, ATransparentProxyIsOnlyPromptedForUnderTheTargetsAddress) {
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    // For a transparent proxy the stored pass is skipped, so there is no "has" look-up. The prompt
    // names the target's own address and gives no realm key, shown as "-".
    spec->type = eConnectionTransparentProxy;
    spec->proxy = JProxyDescriptor();
    record->challenges = {QDString("Basic realm=\"corp\"")};
    store->stored = {"Basic"};
    connector->connect(&scheduler, 30000);
    runFor(100);
    EXPECT_EQ(store->requests, std::vector<std::string>{"prompt Basic|server.test : 80 -"});
    EXPECT_TRUE(compiler.starts().empty());
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 3 4005 All authenticators failed"});
}

TEST_F(JAuthResolveConnectorTest, TheTimeOutIsATimeOutNotAnAuthenticationFailure) {
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    record->challenges = {QDString("Basic realm=\"squid\"")};
    store->stored = {"Basic"};
    // No outcome is queued for the compiler. The test expects the 3000 ms limit, which passes
    // within the 5000 ms run, to end the stage as a time-out rather than as 4005.
    connector->connect(&scheduler, 3000);
    runFor(5000);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"timeout 3"});
}

}  // namespace
}  // namespace sockets::jinet
