/*
 * Exercises JAsyncCompositeReader over RecordingReader instances, block readers that count starts,
 * stops, unreads and releases and keep the listener handed to them. Each test builds its readers
 * with add, which appends them to the fixture's composite. It may then start the composite on the
 * fixture's JScheduler with the fixture's CountingListener, and reads through read or drain. drain
 * takes each buffer's bytes, releases the buffer at once and stops at the first answer that is not
 * eNoError. The counters then show which reader each call reached and that no reader started
 * twice.
 */
#include "sockets/jscheduler/JAsyncCompositeReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JScheduler.h"

namespace sockets::jscheduler {
namespace {

using ::testing::StartsWith;

// A block reader that counts what its consumer does with it and keeps the listener it was given.
// A size failure, when set, is what getTotalSize answers.
class RecordingReader : public JAsyncBlockReader {
public:
    // Each reader serves the string's bytes; initialization is checked with EXPECT, which reports
    // a failure without leaving the constructor.
    explicit RecordingReader(const std::string& bytes) {
        EXPECT_EQ(initialize(QDMemBlock(bytes.data(), bytes.size()), 4096).getCode(), QDError::eNoError);
    }

    QDResult getTotalSize(uint64_t* size) override {
        // The default sizeFailure is eNoError, which is no error, so the block reader answers
        // until a test sets a failure.
        return sizeFailure._isQDResultError() ? sizeFailure : JAsyncBlockReader::getTotalSize(size);
    }
    QDResult start(IScheduler* scheduler, const std::weak_ptr<IAsyncSourceReaderListener>& given) override {
        // Counting comes before the base call, so a failing start is counted too; the listener is
        // kept so tests can see who listens and call it themselves.
        ++starts;
        listener = given;
        return JAsyncBlockReader::start(scheduler, given);
    }
    void stop() override {
        ++stops;
        JAsyncBlockReader::stop();
    }
    void unreadBuffer(JAsyncBufferPtr& buffer) override {
        ++unreads;
        JAsyncBlockReader::unreadBuffer(buffer);
    }
    void releaseBuffer(JAsyncBufferPtr& buffer) override {
        ++releases;
        JAsyncBlockReader::releaseBuffer(buffer);
    }

    QDResult sizeFailure{QDError::eNoError};
    int starts = 0;
    int stops = 0;
    int unreads = 0;
    int releases = 0;
    std::weak_ptr<IAsyncSourceReaderListener> listener;
};

class CountingListener : public IAsyncSourceReaderListener {
public:
    void handleDataAvailable() override { ++calls; }
    int calls = 0;
};

std::string compositePayloadOf(const JAsyncBufferPtr& buffer) {
    // Takes exactly getDataLength bytes rather than stopping at a zero byte, so an empty buffer
    // gives an empty string.
    return std::string(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
}

class JAsyncCompositeReaderTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingReader> add(const std::string& bytes) {
        auto reader = std::make_shared<RecordingReader>(bytes);
        // The reader is returned so the test can look at its counters afterwards.
        EXPECT_EQ(composite->addReader(reader).getCode(), QDError::eNoError);
        return reader;
    }
    // The fixture's listener shared pointer is handed over as a weak pointer, so resetting it
    // later leaves the composite nobody to tell.
    void start() { ASSERT_EQ(composite->start(&scheduler, listener).getCode(), QDError::eNoError); }
    // What the composite delivers from here on, up to its answer other than 2000.
    std::string drain(QDResultCode expectedEnd = QDError::eEnd) {
        std::string delivered;
        for (;;) {
            // Each buffer is released right after its bytes are taken, so no loan stays open from
            // one read to the next.
            JAsyncBufferPtr buffer;
            const QDResult result = composite->read(buffer);
            if (result.getCode() != QDError::eNoError) {
                EXPECT_EQ(result.getCode(), expectedEnd);
                return delivered;
            }
            delivered += compositePayloadOf(buffer);
            composite->releaseBuffer(buffer);
        }
    }

    JScheduler scheduler;
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();
    std::shared_ptr<JAsyncCompositeReader> composite = std::make_shared<JAsyncCompositeReader>();
};

TEST_F(JAsyncCompositeReaderTest, WithoutReadersItEndsAtOnceWithNothing) {
    start();
    // total starts at 1 so that the 0 shows the composite wrote it; with no readers the first read
    // already ends with eEnd.
    uint64_t total = 1;
    EXPECT_EQ(composite->getTotalSize(&total).getCode(), QDError::eNoError);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(drain(), "");
}

TEST_F(JAsyncCompositeReaderTest, AnEmptyReaderIsPassedOverOnTheFirstRead) {
    // The empty head ends on the very first read, so that read stops it, starts the body and
    // returns the body's bytes without a second read by the caller.
    const auto empty = add("");
    const auto body = add("hello");
    start();

    JAsyncBufferPtr buffer;
    ASSERT_EQ(composite->read(buffer).getCode(), QDError::eNoError);

    EXPECT_EQ(compositePayloadOf(buffer), "hello");
    EXPECT_EQ(empty->stops, 1);
    EXPECT_EQ(body->starts, 1);
    EXPECT_FALSE(body->listener.expired());  // the composite itself listens
}

TEST_F(JAsyncCompositeReaderTest, SizesAddUpAndTheFirstFailureIsPassedUp) {
    add("head");
    const auto body = add("body!");
    uint64_t total = 0;
    ASSERT_EQ(composite->getTotalSize(&total).getCode(), QDError::eNoError);
    // 4 bytes plus 5 bytes give 9; then the failure set on the second reader comes back with its
    // code and with its own text first, followed by the passing-up note.
    EXPECT_EQ(total, 9u);

    body->sizeFailure = QDResult(QDError::eNotInitialized, "no size");
    const QDResult failed = composite->getTotalSize(&total);
    EXPECT_EQ(failed.getCode(), QDError::eNotInitialized);
    EXPECT_THAT(failed.getText(), StartsWith("no size\n\tError returned at "));
}

TEST_F(JAsyncCompositeReaderTest, PrefixRoomReachesEveryReader) {
    add("head");
    add("body");
    // Prefix room is reserved before start; the two reads come from different readers, and both
    // buffers accept the full 16 bytes in front.
    ASSERT_EQ(composite->reservePrefix(16).getCode(), QDError::eNoError);
    start();
    for (int i = 0; i < 2; ++i) {
        JAsyncBufferPtr buffer;
        ASSERT_EQ(composite->read(buffer).getCode(), QDError::eNoError);
        EXPECT_EQ(buffer->addPrefix("0123456789abcdef", 16).getCode(), QDError::eNoError) << i;
    }
}

// The head's last buffer is still out when the composite has moved on to the body: each buffer goes
// back to the reader it came from, and delivery resumes in stream order without restarting anybody.
TEST_F(JAsyncCompositeReaderTest, BuffersGoBackToTheReaderTheyCameFrom) {
    const auto head = add("HEAD");
    const auto body = add("BODY");
    start();
    JAsyncBufferPtr fromHead;
    JAsyncBufferPtr fromBody;
    ASSERT_EQ(composite->read(fromHead).getCode(), QDError::eNoError);
    ASSERT_EQ(composite->read(fromBody).getCode(), QDError::eNoError);

    // The body's buffer goes back first, then the head's, which makes the head current again; the
    // drain must still give HEAD before BODY.
    composite->unreadBuffer(fromBody);
    composite->unreadBuffer(fromHead);

    EXPECT_EQ(head->unreads, 1);
    EXPECT_EQ(body->unreads, 1);
    EXPECT_EQ(drain(), "HEADBODY");
    // Going back to the head starts neither reader a second time.
    EXPECT_EQ(head->starts, 1);
    EXPECT_EQ(body->starts, 1);
    EXPECT_EQ(head->releases, 1);
    EXPECT_EQ(body->releases, 1);
}

TEST_F(JAsyncCompositeReaderTest, ReleasesGoToTheReaderTheBufferCameFrom) {
    const auto head = add("HEAD");
    const auto body = add("BODY");
    start();
    JAsyncBufferPtr fromHead;
    JAsyncBufferPtr fromBody;
    ASSERT_EQ(composite->read(fromHead).getCode(), QDError::eNoError);
    ASSERT_EQ(composite->read(fromBody).getCode(), QDError::eNoError);

    // Released while the body is current, the head's buffer still reaches the head, and the body's
    // buffer stays lent.
    composite->releaseBuffer(fromHead);

    EXPECT_EQ(fromHead, nullptr);
    EXPECT_EQ(head->releases, 1);
    EXPECT_EQ(body->releases, 0);
}

TEST_F(JAsyncCompositeReaderTest, DataAvailableIsPassedOnWhileTheListenerLives) {
    const auto body = add("BODY");
    start();
    // The composite is the body's listener, so the test can play the body's data-available call by
    // hand.
    const auto heard = body->listener.lock();
    ASSERT_NE(heard, nullptr);
    heard->handleDataAvailable();
    EXPECT_EQ(listener->calls, 1);
    listener.reset();
    // With the consumer gone, the composite finds no listener to lock and tells nobody.
    heard->handleDataAvailable();  // nobody left to tell
}

// Read back by a caller without a scheduler, nothing is started, before a send or after it.
TEST_F(JAsyncCompositeReaderTest, NotStartedItStartsNoReader) {
    const auto head = add("HEAD");
    const auto body = add("BODY");
    // Read before any start: the whole body comes back and no reader is started.
    EXPECT_EQ(drain(), "HEADBODY");
    ASSERT_EQ(composite->rewind().getCode(), QDError::eNoError);
    start();
    EXPECT_EQ(drain(), "HEADBODY");
    composite->stop();
    ASSERT_EQ(composite->rewind().getCode(), QDError::eNoError);
    EXPECT_EQ(drain(), "HEADBODY");
    // Only the one start in between started the readers, each once.
    EXPECT_EQ(head->starts, 1);
    EXPECT_EQ(body->starts, 1);
}

TEST_F(JAsyncCompositeReaderTest, RewindDeliversEverythingAgain) {
    add("HEAD");
    add("BODY");
    start();
    EXPECT_EQ(drain(), "HEADBODY");
    composite->stop();
    // After stop and rewind, a second start delivers the whole body again from the first reader.
    ASSERT_EQ(composite->rewind().getCode(), QDError::eNoError);
    start();
    EXPECT_EQ(drain(), "HEADBODY");
}

}  // namespace
}  // namespace sockets::jscheduler
