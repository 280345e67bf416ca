/*
 * Tests JCredentialsStore on one thread. The requesters' scheduler is run by the test on a fake
 * clock that never moves, so only 0 ms time-outs ever pass. The scripted UI holds its prompts
 * until released, which lets requests queue behind a shown prompt. The settings are a temporary
 * tree that storedData and storeData read and write directly, bypassing the store, to check or
 * seed the record. JCredentialsStoreTestPeer reaches the cache and queue. The last test covers
 * JSystemCredentials.
 */
#include "sockets/jinet/auth/JCredentialsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/registry/QDEncryptedEntry.h"
#include "sockets/jinet/auth/JSystemCredentials.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"
#include "sockets/jinet/auth/testing/JRecordingCredentialsListener.h"
#include "sockets/jinet/auth/testing/JScriptedCredentialsUI.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jinet {
namespace {

using testing::describeCache;
using testing::JRecordingCredentialsListener;
using testing::JScriptedCredentialsUI;
using testing::JTempSettings;
using testing::makeEntry;
using testing::recordBase64;
using testing::recordBytes;
using testing::recordOf;

using Answer = JScriptedCredentialsUI::Answer;
using Outcomes = std::vector<std::string>;

// The longest wait of each scheduler pass in pumpUntil.
constexpr uint32_t kPollMs = 20;
constexpr uint32_t kLongTimeoutMs = 60000;  // never passes: the fake clock does not move
// Where the configuration keeps the remembered credentials; the helpers read and write it
// directly.
const std::string kAuthInfoPath = std::string(JTempSettings::kProductPath) + "/AuthInfo";

// Not given, so the store neither looks it up for a pre-fill nor keeps an entry under it.
const JCredentialsKey kNone;
// The realm key that most requests share as their second key.
const JCredentialsKey kStoredCorp("Basic", "corp");
const JCredentialsKey kProxy80("Basic", "proxy : 80");
// A second realm, used where a realm entry must hold credentials other than those refused.
const JCredentialsKey kSales("Basic", "sales");
// A second party under the same realm as kProxy80.
const JCredentialsKey kProxy81("Basic", "proxy : 81");
const JCredentialsKey kOther("Basic", "other");

// A store over test settings, with requesters on a scheduler that this thread runs on a clock
// that only the test moves.
class JCredentialsStoreTest : public ::testing::Test {
protected:
    // Only store_ gets the configuration; stores built inside a test set their own or none.
    void SetUp() override { store_->setConfig(config_.get()); }

    std::shared_ptr<JRecordingCredentialsListener> request(const JCredentialsKey& first,
                                                           const JCredentialsKey& second,
                                                           uint32_t timeoutMs) {
        auto listener = std::make_shared<JRecordingCredentialsListener>();
        // Outcomes arrive only when this thread runs scheduler_.
        store_->acquireCredentials(first, second, &scheduler_, timeoutMs, listener);
        return listener;
    }
    // Runs scheduler passes until done holds; the passes end early when a report is signalled.
    void pumpUntil(const std::function<bool()>& done) {
        while (!done()) {
            // Each pass waits at most kPollMs.
            scheduler_.runOnce(kPollMs);
        }
    }
    QDString storedData() {
        QDString data;
        QDEncryptedEntry entry(kAuthInfoPath.c_str(), "", 1);
        // lastRead_ keeps the read's result, so a test can tell a stored empty text from a missing
        // value, which yields "(none)".
        lastRead_ = entry.getString("Data", data, "(none)");
        return data;
    }
    void storeData(const QDString& data) {
        QDEncryptedEntry entry(kAuthInfoPath.c_str(), "", 1);
        // Seeds the record for load or reload to read.
        ASSERT_EQ(entry.setString("Data", data.c_str()).getCode(), 2000u);
    }

    // Declared first, so it is built before every member below and destroyed after them.
    JTempSettings settings_;
    const std::shared_ptr<JInetConfig> config_ = JTempSettings::config();
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    // Runs on the fake clock, so long time-outs never pass.
    jscheduler::JScheduler scheduler_{clock_};
    const std::shared_ptr<JScriptedCredentialsUI> ui_ = std::make_shared<JScriptedCredentialsUI>();
    // Declared after the scheduler and UI, so it is destroyed before them while they still exist.
    const JCredentialsStorePtr store_ = std::make_shared<JCredentialsStore>();
    QDResult lastRead_;
};

struct Request {
    JCredentialsKey first;
    JCredentialsKey second;
    uint32_t timeoutMs;
    // Compared whole, so an outcome heard twice fails the test.
    Outcomes outcomes;  // what its listener hears, in order
};

struct Scripted {
    JCredentialsKey key;
    // The scripted prompt answer for the party whose key is given; its last field is whether to
    // remember.
    Answer answer;
};

TEST_F(JCredentialsStoreTest, AnswersFromTheCacheOrThroughOnePromptAtATime) {
    const struct {
        const char* name;
        // Put with password "p" and remembered, so these entries show without "(not remembered)".
        std::vector<std::pair<JCredentialsKey, const char*>> cached;  // key and user, before the requests
        bool prompt;                                                  // a prompt is installed
        std::vector<Scripted> answers;                                // by the party's key
        std::vector<Request> requests;
        Outcomes prompts;  // "scheme|realm|address[+pre-filled user]", in order
        Outcomes cache;    // afterwards
    } cases[] = {
        {"two requests with the same keys share one prompt",
         {},
         true,
         {{kProxy80, {2000, "ann", "pw", "", false}}},
         {{kProxy80, kStoredCorp, kLongTimeoutMs, {"acquired ann/pw/"}},
          {kProxy80, kStoredCorp, kLongTimeoutMs, {"acquired ann/pw/"}}},
         {"Basic|corp|proxy : 80"},
         {"Basic|corp=ann/pw/ (not remembered)", "Basic|proxy : 80=ann/pw/ (not remembered)"}},
        {"the proxy key cached: from it",
         {{kProxy80, "by-proxy"}, {kStoredCorp, "by-realm"}},
         false,
         {},
         {{kProxy80, kStoredCorp, kLongTimeoutMs, {"acquired by-proxy/p/"}}},
         {},
         {"Basic|corp=by-realm/p/", "Basic|proxy : 80=by-proxy/p/"}},
        // A second proxy that claims the first one's realm gets a prompt, pre-filled with the
        // realm's user name only; the first proxy's entry stays.
        {"two proxies with one realm",
         {{kProxy80, "first"}, {kStoredCorp, "first"}},
         true,
         {{kProxy81, {2000, "ann", "pw", "", false}}},
         {{kProxy81, kStoredCorp, kLongTimeoutMs, {"acquired ann/pw/"}}},
         {"Basic|corp|proxy : 81+first"},
         {"Basic|corp=ann/pw/ (not remembered)", "Basic|proxy : 80=first/p/",
          "Basic|proxy : 81=ann/pw/ (not remembered)"}},
        {"an empty second key is neither looked up nor kept",
         {},
         true,
         {{kProxy80, {2000, "ann", "pw", "dom", false}}},
         {{kProxy80, kNone, kLongTimeoutMs, {"acquired ann/pw/dom"}}},
         {"Basic||proxy : 80"},
         {"Basic|proxy : 80=ann/pw/dom (not remembered)"}},
        {"a cancelled prompt answers the requests of its proxy only; the next gets its own",
         {},
         true,
         {{kProxy80, {2028, "", "", "", false}}, {kProxy81, {2000, "sam", "pw", "", false}}},
         {{kProxy80, kStoredCorp, kLongTimeoutMs, {"cancelled"}},
          {kProxy81, kStoredCorp, kLongTimeoutMs, {"acquired sam/pw/"}},
          {kProxy80, kNone, kLongTimeoutMs, {"cancelled"}}},
         {"Basic|corp|proxy : 80", "Basic|corp|proxy : 81"},
         {"Basic|corp=sam/pw/ (not remembered)", "Basic|proxy : 81=sam/pw/ (not remembered)"}},
        {"a failed prompt is a failure, its time-out a time-out",
         {},
         true,
         {{kProxy80, {2010, "", "", "", false}}, {kProxy81, {2024, "", "", "", false}}},
         {{kProxy80, kStoredCorp, kLongTimeoutMs, {"failed 2010 Scripted answer"}},
          {kProxy81, kSales, kLongTimeoutMs, {"timeout"}}},
         {"Basic|corp|proxy : 80", "Basic|sales|proxy : 81"},
         {}},
        {"a 0 ms time-out ends its request while the prompt stays open for the next",
         {},
         true,
         {{kProxy80, {2000, "ann", "pw", "", false}}},
         {{kProxy80, kStoredCorp, 0, {"timeout"}},
          {kProxy80, kStoredCorp, kLongTimeoutMs, {"acquired ann/pw/"}}},
         {"Basic|corp|proxy : 80"},
         {"Basic|corp=ann/pw/ (not remembered)", "Basic|proxy : 80=ann/pw/ (not remembered)"}},
        {"nothing cached and no prompt",
         {},
         false,
         {},
         {{kProxy80, kStoredCorp, kLongTimeoutMs, {"failed 2007 User credentials UI not installed"}}},
         {},
         {}},
    };
    // Each case gets a fresh store with no configuration, so nothing it does reaches the settings.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = std::make_shared<JCredentialsStore>();
        const auto ui = std::make_shared<JScriptedCredentialsUI>();
        if (c.prompt) {
            // Without a prompt, a request that misses the cache fails at once with 2007.
            store->setCredentialsUI(ui);
        }
        // Held before any request, so every request queues behind the first prompt.
        ui->hold();
        for (const Scripted& scripted : c.answers) {
            ui->script(scripted.key.getScheme().c_str(), scripted.key.getQualifier().c_str(),
                       scripted.answer);
        }
        for (const auto& [key, user] : c.cached) {
            // Placed straight into the cache, bypassing the prompt.
            JCredentialsStoreTestPeer::put(*store, key, makeEntry(user, "p", "", true));
        }
        std::vector<std::shared_ptr<JRecordingCredentialsListener>> listeners;
        for (const Request& r : c.requests) {
            listeners.push_back(std::make_shared<JRecordingCredentialsListener>());
            // Every request is made before any prompt can end, so requests for the same key all
            // wait together.
            store->acquireCredentials(r.first, r.second, &scheduler_, r.timeoutMs, listeners.back());
        }
        // The time-outs of 0 ms pass while every prompt is held.
        scheduler_.runOnce(0);
        // From here the held prompts run, one at a time in queue order.
        ui->release();
        // Waits until each listener has heard at least once.
        pumpUntil([&] {
            for (const auto& listener : listeners) {
                if (listener->count() == 0) {
                    return false;
                }
            }
            return true;
        });
        // One more pass, so a second, unexpected report would show in the outcomes.
        scheduler_.runOnce(0);
        for (size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_EQ(listeners[i]->outcomes(), c.requests[i].outcomes) << "request " << i;
        }
        EXPECT_EQ(ui->prompts(), c.prompts);
        EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store)), c.cache);
        // Every request has left the queue, whether answered, timed out or failed.
        EXPECT_EQ(JCredentialsStoreTestPeer::pendingCount(*store), 0u);
    }
}

TEST_F(JCredentialsStoreTest, GetCredentialsAnswersFromTheFirstKeysCacheEntryOnly) {
    store_->setCredentialsUI(ui_);
    // The same credentials sit under the party key and the realm key.
    JCredentialsStoreTestPeer::put(*store_, kProxy80, makeEntry("ann", "pw", "dom", false));
    JCredentialsStoreTestPeer::put(*store_, kStoredCorp, makeEntry("ann", "pw", "dom", false));
    const struct {
        JCredentialsKey first;
        JCredentialsKey second;
        bool has;
        Outcomes outcomes;
    } cases[] = {
        {kProxy80, kStoredCorp, true, {"acquired ann/pw/dom"}},
        {kProxy80, kNone, true, {"acquired ann/pw/dom"}},
        // A realm names no proxy: its entry answers nobody, whatever the second key.
        {kProxy81, kStoredCorp, false, {"failed 2008 No credentials"}},
        {kProxy81, kNone, false, {"failed 2008 No credentials"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first.getQualifier().c_str()) + " / " + c.second.getQualifier().c_str());
        // hasCredentials agrees with getCredentials in each case.
        EXPECT_EQ(store_->hasCredentials(c.first, c.second), c.has);
        JRecordingCredentialsListener listener;
        // Answered at once on this thread, with no scheduler pass.
        store_->getCredentials(c.first, c.second, &listener);
        EXPECT_EQ(listener.outcomes(), c.outcomes);
    }
    // getCredentials never prompts, even for a key with nothing cached.
    EXPECT_TRUE(ui_->prompts().empty());
}

TEST_F(JCredentialsStoreTest, APromptAlwaysShowsAndItsAnswerIsNeverRemembered) {
    store_->setCredentialsUI(ui_);
    const JCredentialsKey party("Basic", "10.0.0.7 : 80");
    // A cached, remembered entry that promptCredentials must not answer from.
    JCredentialsStoreTestPeer::put(*store_, party, makeEntry("old", "x", "", true));
    // The answer asks to be remembered, but the prompt request's transient flag overrides that
    // choice.
    ui_->script("Basic", "10.0.0.7 : 80", {2000, "ann", "pw", "", true});
    const auto listener = std::make_shared<JRecordingCredentialsListener>();
    store_->promptCredentials(party, kNone, &scheduler_, kLongTimeoutMs, listener);
    pumpUntil([&] { return listener->count() != 0; });
    EXPECT_EQ(listener->outcomes(), Outcomes{"acquired ann/pw/"});
    EXPECT_EQ(ui_->prompts(), Outcomes{"Basic||10.0.0.7 : 80"});
    // The old entry is replaced by the prompt's answer, which is marked as not remembered.
    EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store_)),
              Outcomes{"Basic|10.0.0.7 : 80=ann/pw/ (not remembered)"});
    // The only entry is no longer remembered, so save wrote the empty text.
    EXPECT_EQ(recordOf(storedData()), "");
}

TEST_F(JCredentialsStoreTest, ACancelledRequestHearsNothingAndLeavesTheOthersWaiting) {
    store_->setCredentialsUI(ui_);
    ui_->hold();
    ui_->script("Basic", "proxy : 80", {2000, "ann", "pw", "", false});
    const auto withdrawn = request(kProxy80, kStoredCorp, kLongTimeoutMs);
    const auto waiting = request(kProxy80, kStoredCorp, kLongTimeoutMs);
    // Only the withdrawing listener's own request goes, whatever second key it names.
    JRecordingCredentialsListener stranger;
    // A listener that made no request matches nothing, so both requests stay.
    store_->cancelRequest(kProxy80, kStoredCorp, &scheduler_, &stranger);
    EXPECT_EQ(JCredentialsStoreTestPeer::pendingCount(*store_), 2u);
    // The second key is not compared; the withdrawing listener's own request goes.
    store_->cancelRequest(kProxy80, kNone, &scheduler_, withdrawn.get());
    EXPECT_EQ(JCredentialsStoreTestPeer::pendingCount(*store_), 1u);

    ui_->release();
    pumpUntil([&] { return waiting->count() != 0; });
    // An extra pass, so any late report to the withdrawn listener would show.
    scheduler_.runOnce(0);
    EXPECT_EQ(waiting->outcomes(), Outcomes{"acquired ann/pw/"});
    EXPECT_TRUE(withdrawn->outcomes().empty());
}

TEST_F(JCredentialsStoreTest, AListenerGoneBeforeTheAnswerHearsNothing) {
    store_->setCredentialsUI(ui_);
    ui_->hold();
    ui_->script("Basic", "proxy : 80", {2000, "ann", "pw", "", false});
    // A 0 ms time-out, which passes on the next scheduler pass.
    auto gone = request(kProxy80, kStoredCorp, 0);
    const auto kept = request(kProxy80, kStoredCorp, kLongTimeoutMs);
    // Its listener is now gone, since the store holds it only weakly.
    gone.reset();
    // The gone listener's time-out drops its request without telling anybody.
    scheduler_.runOnce(0);
    // The timed-out request left the queue; the other still waits on the held prompt.
    EXPECT_EQ(JCredentialsStoreTestPeer::pendingCount(*store_), 1u);
    ui_->release();
    pumpUntil([&] { return kept->count() != 0; });
    EXPECT_EQ(kept->outcomes(), Outcomes{"acquired ann/pw/"});
}

TEST_F(JCredentialsStoreTest, OnlyRememberedCredentialsAreWrittenOneRecordPerKeyAndReadByTheNextStore) {
    // Both runs share one settings tree, so the second run overwrites the first run's empty text.
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        const auto store = std::make_shared<JCredentialsStore>();
        store->setConfig(config_.get());
        const auto ui = std::make_shared<JScriptedCredentialsUI>();
        store->setCredentialsUI(ui);
        ui->script("Basic", "proxy : 80", {2000, "ann", "pw", "dom", remember});
        const auto listener = std::make_shared<JRecordingCredentialsListener>();
        store->acquireCredentials(kProxy80, kStoredCorp, &scheduler_, kLongTimeoutMs, listener);
        pumpUntil([&] { return listener->count() != 0; });

        const QDString data = storedData();
        ASSERT_EQ(lastRead_.getCode(), 2000u);
        // The realm key "corp" sorts before "proxy : 80", so its record comes first.
        EXPECT_EQ(recordOf(data), remember ? recordBytes({"Basic", "corp", "ann", "pw", "dom", "quiet",
                                                          "Basic", "proxy : 80", "ann", "pw", "dom", "quiet"})
                                           : "");
        // A fresh store on the same settings reads what the first one wrote, including that the
        // entries are remembered.
        const auto next = std::make_shared<JCredentialsStore>();
        next->setConfig(config_.get());
        next->load();
        EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*next)),
                  (remember ? Outcomes{"Basic|corp=ann/pw/dom", "Basic|proxy : 80=ann/pw/dom"} : Outcomes{}));
    }
}

TEST_F(JCredentialsStoreTest, InvalidatingForgetsWhatWasRefusedAndRewritesTheRecordDownToTheEmptyText) {
    // Written before refusals forgot by the proxy key: the format reads as it did.
    storeData(recordBase64(
        recordBytes({"Basic", "corp",  "ann",  "pw",         "",      "quiet",      "Basic", "proxy : 80",
                     "ann",   "pw",    "",     "quiet",      "Basic", "proxy : 82", "cat",   "c",
                     "",      "quiet", "NTLM", "proxy : 81", "bob",   "x",          "EX",    "quiet"})));
    // Loads four remembered entries; corp holds the same credentials as "proxy : 80".
    store_->load();
    // Not remembered, so it is never written, yet invalidating must leave it in the cache.
    JCredentialsStoreTestPeer::put(*store_, kSales, makeEntry("sam", "s", "", false));

    // The refused entry goes with the realm entry that holds the same credentials.
    store_->invalidateCredentials(kProxy80, kStoredCorp);
    // Both "proxy : 80" and corp are gone, since corp held the same ann/pw credentials.
    EXPECT_EQ(recordOf(storedData()), recordBytes({"Basic", "proxy : 82", "cat", "c", "", "quiet", "NTLM",
                                                   "proxy : 81", "bob", "x", "EX", "quiet"}));
    EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store_)),
              (Outcomes{"Basic|proxy : 82=cat/c/", "Basic|sales=sam/s/ (not remembered)",
                        "NTLM|proxy : 81=bob/x/EX"}));

    // A realm entry holding other credentials than those refused stays; nothing cached, nothing goes.
    store_->invalidateCredentials(JCredentialsKey("Basic", "proxy : 82"), kSales);
    // "proxy : 81" is cached only under the NTLM scheme, so this Basic key finds nothing and
    // nothing changes.
    store_->invalidateCredentials(kProxy81, kSales);
    // "proxy : 82" went, while sales stayed because sam/s differs from cat/c.
    EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store_)),
              (Outcomes{"Basic|sales=sam/s/ (not remembered)", "NTLM|proxy : 81=bob/x/EX"}));

    // Removes the last remembered entry.
    store_->invalidateCredentials(JCredentialsKey("NTLM", "proxy : 81"), kNone);
    EXPECT_STREQ(storedData().c_str(), "");
    // 2000 shows the value exists and holds the empty text, not the "(none)" default of a missing
    // value.
    EXPECT_EQ(lastRead_.getCode(), 2000u);
    EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store_)),
              Outcomes{"Basic|sales=sam/s/ (not remembered)"});
}

TEST_F(JCredentialsStoreTest, LoadReplacesTheCacheWithWhatTheRecordHoldsBeforeItsDamage) {
    // Cached before the load, to show that load replaces the cache rather than adding to it.
    JCredentialsStoreTestPeer::put(*store_, kSales, makeEntry("sam", "s", "", false));
    const std::string corp = recordBytes({"Basic", "corp", "ann", "pw", "", "quiet"});
    // A trailing "NTLM" without its zero byte is a record cut short: the read stops after corp.
    storeData(recordBase64(corp + "NTLM"));
    store_->load();
    EXPECT_EQ(describeCache(JCredentialsStoreTestPeer::cache(*store_)), Outcomes{"Basic|corp=ann/pw/"});

    // Without a configuration nothing is read: the cache is only emptied.
    store_->setConfig(nullptr);
    // The cache is emptied but nothing is read.
    store_->load();
    EXPECT_TRUE(JCredentialsStoreTestPeer::cache(*store_).empty());
}

TEST_F(JCredentialsStoreTest, ReloadAnswersTheWaitingRequestsTheRecordNowHolds) {
    store_->setCredentialsUI(ui_);
    ui_->hold();
    // Held, so this request's prompt is the one on screen when reload runs.
    const auto answered = request(kProxy80, kSales, kLongTimeoutMs);
    const auto waiting = request(kProxy81, kOther, kLongTimeoutMs);
    // The first prompt must be showing before the end: shutdown's cancel closes a prompt on screen,
    // not one whose pool thread has yet to open it.
    ui_->waitForPrompts(1);
    // The new record answers "proxy : 80" only.
    storeData(recordBase64(recordBytes({"Basic", "proxy : 80", "ann", "pw", "", "quiet"})));
    store_->reload();
    pumpUntil([&] { return answered->count() != 0; });
    EXPECT_EQ(answered->outcomes(), Outcomes{"acquired ann/pw/"});
    // "proxy : 81" is not in the record, so its request keeps waiting.
    EXPECT_TRUE(waiting->outcomes().empty());
    // Closes the prompt still shown for "proxy : 80", which reload left open.
    store_->shutdown();
}

TEST(JSystemCredentials, OffersTheLogonCredentialsToEveryRequest) {
    JSystemCredentials system;
    jscheduler::JScheduler scheduler;
    // Answers yes for any key, with no second key given.
    EXPECT_TRUE(system.hasCredentials(kStoredCorp, kNone));
    const auto listener = std::make_shared<JRecordingCredentialsListener>();
    system.getCredentials(kStoredCorp, kProxy80, listener.get());
    // Answered at once: the scheduler is never run, yet the listener hears it.
    system.acquireCredentials(kStoredCorp, kProxy80, &scheduler, 0, listener);
    system.cancelRequest(kStoredCorp, kProxy80, &scheduler, listener.get());
    system.invalidateCredentials(kStoredCorp, kProxy80);
    // Two answers, one from getCredentials and one from acquireCredentials; cancelling and
    // invalidating add nothing.
    EXPECT_EQ(listener->outcomes(), (Outcomes{"logon", "logon"}));
}

}  // namespace
}  // namespace sockets::jinet
