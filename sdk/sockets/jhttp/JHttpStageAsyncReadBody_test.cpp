#include "sockets/jhttp/JHttpStageAsyncReadBody.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jhttp/testing/JBodyStageRig.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Pulls the body in a loop of reads of readSize bytes until a read answers fewer bytes than asked
// (or reads only `reads` times when that is set), logging every notification and read; it checks
// that nothing calls back while a read is under way.
class PullingListener : public IHttpBodyListener {
public:
    explicit PullingListener(std::vector<std::string>& log) : log_(log) {}

    void handleResponseHeaders(const JHttpResponse& response, IHttpBodyReader* reader) override {
        EXPECT_FALSE(insideRead);
        log_.push_back("head " + std::to_string(response.getStatusCode()));
        reader_ = reader;
    }

    void handleBodyDataAvailable() override {
        EXPECT_FALSE(insideRead);
        log_.push_back("data available");
        for (int read = 0; reads == 0 || read < reads; ++read) {
            std::string bytes(readSize, '\0');
            uint64_t got = 0;
            insideRead = true;
            const QDResult result =
                reader_->readBody(reinterpret_cast<uint8_t*>(bytes.data()), readSize, &got);
            insideRead = false;
            body.append(bytes, 0, got);
            lastResult = result.getCode();
            if (result.getCode() != 2000u || got < readSize) {
                break;
            }
        }
    }

    QDResult readMore(uint64_t size, uint64_t& got) {
        std::string bytes(size, '\0');
        return reader_->readBody(reinterpret_cast<uint8_t*>(bytes.data()), size, &got);
    }

    bool insideRead = false;
    uint64_t readSize = 64;
    int reads = 0;  // 0: until a short read
    std::string body;
    QDResultCode lastResult = 0;

private:
    std::vector<std::string>& log_;
    IHttpBodyReader* reader_ = nullptr;
};

// A host that logs into the listener's log and checks that no read is under way.
class CheckingHost : public JRecordingStageHost {
public:
    CheckingHost(std::vector<std::string>& log, const PullingListener& listener)
        : log_(log), listener_(listener) {}

    void onStageCompleted() override {
        EXPECT_FALSE(listener_.insideRead);
        log_.push_back("completed");
        JRecordingStageHost::onStageCompleted();
    }
    void onStageFailed(QDResult result) override {
        EXPECT_FALSE(listener_.insideRead);
        log_.push_back("failed " + std::to_string(result.getCode()));
        JRecordingStageHost::onStageFailed(result);
    }

private:
    std::vector<std::string>& log_;
    const PullingListener& listener_;
};

class JHttpStageAsyncReadBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.host = std::make_shared<CheckingHost>(log, listener);
        stage->setBodyListener(&listener);
    }

    std::vector<std::string> log;
    PullingListener listener{log};
    JBodyStageRig rig;
    std::shared_ptr<JHttpStageAsyncReadBody> stage = std::make_shared<JHttpStageAsyncReadBody>();
};

TEST_F(JHttpStageAsyncReadBodyTest, TheListenerHasTheLastBytesBeforeTheStageEnds) {
    listener.readSize = 4;
    rig.send("0123456789");
    rig.start(stage, rig.head(200, {"Content-Length: 10"}));
    ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));

    EXPECT_EQ(listener.body, "0123456789");
    // The follow-up notification that the full reads posted finds the body ended and stays silent.
    EXPECT_THAT(log, ElementsAre("head 200", "data available", "completed"));
    uint64_t got = 1;
    const QDResult after = listener.readMore(4, got);
    EXPECT_EQ(after.getCode(), 2014u);
    EXPECT_THAT(after.getText(), StartsWith("Reading HTTP body already completed"));
    EXPECT_EQ(got, 0u);
}

TEST_F(JHttpStageAsyncReadBodyTest, FullReadsWhileANotificationIsPendingPostNoSecondOne) {
    // The first notification reads twice with a full buffer each time; the second read finds the
    // first's follow-up notification still pending.
    listener.readSize = 3;
    listener.reads = 2;
    rig.send("abcdefghijkl");
    rig.start(stage, rig.head(200, {"Content-Length: 12"}));
    ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));

    EXPECT_EQ(listener.body, "abcdefghijkl");
    EXPECT_THAT(log, ElementsAre("head 200", "data available", "data available", "completed"));
}

TEST_F(JHttpStageAsyncReadBodyTest, ReadsStopAtTheContentLengthSoTheNextResponseStaysOnTheConnection) {
    const std::string next = "HTTP/1.1 204 No Content\r\n\r\n";
    rig.send("hello" + next);
    rig.start(stage, rig.head(200, {"Content-Length: 5"}));
    ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));

    EXPECT_EQ(listener.body, "hello");
    EXPECT_THAT(rig.host->events, ElementsAre("started", "completed"));
    EXPECT_EQ(rig.leftOnConnection(next.size()), next);
}

TEST_F(JHttpStageAsyncReadBodyTest, CancelWithdrawsThePendingNotification) {
    rig.send("0123456789");
    // The connection is handed over inside start, which reads at once and posts a notification.
    rig.start(stage, rig.head(200, {"Content-Length: 10"}));
    stage->cancel();
    rig.send("more");
    for (int pass = 0; pass < 5; ++pass) {
        rig.scheduler.runOnce(JBodyStageRig::kPollMs);
    }

    EXPECT_THAT(log, ElementsAre("head 200"));
    EXPECT_THAT(rig.host->events, ElementsAre("started"));
    uint64_t got = 0;
    EXPECT_EQ(listener.readMore(4, got).getCode(), QDError::eUserCanceled);
}

TEST_F(JHttpStageAsyncReadBodyTest, ANotificationQueuedWhenTheStageGoesCallsNobody) {
    rig.send("0123456789");
    rig.start(stage, rig.head(200, {"Content-Length: 10"}));
    stage.reset();
    for (int pass = 0; pass < 5; ++pass) {
        rig.scheduler.runOnce(JBodyStageRig::kPollMs);
    }

    EXPECT_THAT(log, ElementsAre("head 200"));
    EXPECT_THAT(rig.host->events, ElementsAre("started"));
}

TEST_F(JHttpStageAsyncReadBodyTest, AnEmptyBodyEndsAtOnceWithoutTheConnection) {
    rig.manager->setSocket(nullptr);
    rig.start(stage, rig.head(304, {"Content-Length: 5000"}));

    EXPECT_THAT(log, ElementsAre("head 304", "completed"));
    uint64_t got = 0;
    EXPECT_EQ(listener.readMore(4, got).getCode(), 2014u);
}

TEST_F(JHttpStageAsyncReadBodyTest, BytesDecodedBeforeAnIncompleteChunkLineComeAsASuccess) {
    // The next size line is cut: the decoder has placed "hello" and needs more bytes.
    rig.send("5\r\nhello\r\n3");
    rig.start(stage, rig.head(200, {"Transfer-Encoding: chunked"}));
    ASSERT_TRUE(rig.runUntil([&] { return listener.body == "hello"; }));
    EXPECT_EQ(listener.lastResult, 2000u);

    rig.send("\r\nabc\r\n0\r\n\r\n");
    ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));
    EXPECT_EQ(listener.body, "helloabc");
    EXPECT_THAT(rig.host->events, ElementsAre("started", "completed"));
}

TEST(JHttpStageAsyncReadBody, AStageThatGaveUpReadsAndWatchesNoMore) {
    auto clock = std::make_shared<jscheduler::JFakeSchedulerClock>();
    JBodyStageRig rig(clock);
    std::vector<std::string> log;
    PullingListener listener(log);
    auto stage = std::make_shared<JHttpStageAsyncReadBody>();
    stage->setBodyListener(&listener);
    stage->setIoTimeout(1000);
    rig.send("01234");
    rig.start(stage, rig.head(200, {"Content-Length: 10"}));
    ASSERT_TRUE(rig.runUntil([&] { return listener.body == "01234"; }));
    clock->advance(5000);
    ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));
    ASSERT_THAT(rig.host->events, ElementsAre("started", "cancelled"));

    // The listener, not told of the end, reads on; the rest of the body comes.
    uint64_t got = 1;
    const QDResult late = listener.readMore(4, got);
    EXPECT_EQ(late.getCode(), 2014u);
    EXPECT_EQ(got, 0u);
    rig.send("56789");
    for (int pass = 0; pass < 5; ++pass) {
        rig.scheduler.runOnce(JBodyStageRig::kPollMs);
    }
    EXPECT_THAT(log, ElementsAre("head 200", "data available"));
    EXPECT_THAT(rig.host->events, ElementsAre("started", "cancelled"));
    EXPECT_EQ(rig.leftOnConnection(5), "56789");
}

}  // namespace
}  // namespace sockets::jhttp
