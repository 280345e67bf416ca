/*
 * Runs the manager on the test thread alone. Every post in addParser fails against the
 * unregistered identifier, so parsers stay pending until the test calls runPendingParsers with a
 * capturing scheduler. The notify tasks that scheduler captures are then run by hand to deliver
 * the reports. The test peer reads the lengths of both lists, showing that a kickoff moves parsers
 * from pending to active and that a parser leaves active only when its report runs.
 */
#include "comm/http/HttpUriParseManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/http/HttpUriParser.h"
#include "comm/http/testing/HttpUriParseManagerTestPeer.h"
#include "comm/http/testing/NotifyCapturingScheduler.h"
#include "comm/http/testing/RecordingUriParseListener.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {
namespace {

// No scheduler runs under this identifier, so every kickoff fails to post and the test runs the
// pending parsers itself.
constexpr int32_t kUnregisteredScheduler = 7919;

class HttpUriParseManagerTest : public ::testing::Test {
protected:
    // Makes a parser that reports to the shared listener and queues it. Once a caller drops the
    // returned pointer, only the manager's lists hold the parser, so a weak pointer to it shows
    // when it is released.
    HttpUriParserPtr queue(const char* text) {
        const auto parser = std::make_shared<HttpUriParser>(QDString(text), listener);
        manager->addParser(parser);
        return parser;
    }

    // Keeps the notify tasks that parse posts instead of running them, so no listener hears
    // anything until runNotifyTasks.
    NotifyCapturingScheduler scheduler;
    std::shared_ptr<RecordingUriParseListener> listener = std::make_shared<RecordingUriParseListener>();
    // Declared after listener, so the listener already exists when any parser is made; the
    // identifier reaches no running scheduler.
    HttpUriParseManagerPtr manager = std::make_shared<HttpUriParseManager>(kUnregisteredScheduler);
};

TEST_F(HttpUriParseManagerTest, OneKickoffParsesEveryPendingParserInQueueOrder) {
    queue("https://first.example/");
    queue("ftp://second.example/");
    queue("http://third.example/");
    // The failed posts left all three waiting for a later kickoff.
    EXPECT_EQ(HttpUriParseManagerTestPeer::pendingCount(*manager), 3u);

    // One kickoff drains all three: each parser is parsed and posts exactly one notify task, yet
    // nothing has been reported.
    manager->runPendingParsers(&scheduler);
    EXPECT_EQ(HttpUriParseManagerTestPeer::pendingCount(*manager), 0u);
    EXPECT_EQ(HttpUriParseManagerTestPeer::activeCount(*manager), 3u);
    ASSERT_EQ(scheduler.notifyTasks.size(), 3u);
    EXPECT_TRUE(listener->outcomes().empty());

    // A second kickoff finds nothing to do.
    manager->runPendingParsers(&scheduler);
    // Still three, because the first kickoff left the pending list empty.
    EXPECT_EQ(scheduler.notifyTasks.size(), 3u);

    // The captured tasks run in posting order, so outcomes come in queue order: the ftp address
    // fails, the other two succeed.
    static_cast<void>(scheduler.runNotifyTasks());
    const std::vector<RecordingUriParseListener::Outcome> outcomes = listener->outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].hostPort, "first.example");
    EXPECT_FALSE(outcomes[1].parsed);
    EXPECT_EQ(outcomes[2].hostPort, "third.example");
    // Each report took its parser out of the manager.
    EXPECT_EQ(HttpUriParseManagerTestPeer::activeCount(*manager), 0u);
}

TEST_F(HttpUriParseManagerTest, AReportedParserLeavesTheManagerAndIsReleased) {
    // Only the active list holds this parser, so the weak pointer expires as soon as the report's
    // leaveManager removes it.
    std::weak_ptr<HttpUriParser> parser = queue("https://example.com/");
    manager->runPendingParsers(&scheduler);
    static_cast<void>(scheduler.runNotifyTasks());
    EXPECT_EQ(listener->outcomes().size(), 1u);
    EXPECT_EQ(HttpUriParseManagerTestPeer::pendingCount(*manager), 0u);
    EXPECT_EQ(HttpUriParseManagerTestPeer::activeCount(*manager), 0u);
    EXPECT_TRUE(parser.expired());
}

// The first parser reaches the active list with its report captured, and the second stays pending.
// Resetting the manager frees both lists, so the captured report finds its parser gone and tells
// nobody, and the pending parser is never parsed.
TEST_F(HttpUriParseManagerTest, ParsersOfADestroyedManagerAreNeverReported) {
    queue("https://parsed.example/");
    manager->runPendingParsers(&scheduler);
    queue("https://pending.example/");
    manager.reset();
    static_cast<void>(scheduler.runNotifyTasks());
    EXPECT_TRUE(listener->outcomes().empty());
}

}  // namespace
}  // namespace comm::http
