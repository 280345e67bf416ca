/*
 * Tests a buffered stream retriever in which a thread fills a fixed pool of buffers from a
 * scripted reader while the test thread reads them and hands them back. Each test first calls
 * make, which initializes the retriever, and then start, which hands it the scheduler and a
 * counting listener. The drain helper reads until an answer other than data or timeout. On a
 * timeout it runs the scheduler until the listener has counted a new notification. The cases cover
 * small pools, readers that keep buffers, checks against the announced size, rewind and restart,
 * stop mid-stream, unread buffers, prefix room, and destruction while the thread reads or waits.
 */
#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JAsyncBufferedStreamRetrieverTestPeer.h"
#include "sockets/jscheduler/testing/JPumpTestSupport.h"
#include "sockets/jscheduler/testing/JScriptedBufferReader.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

// Counts notifications only; tests read calls before and after running the scheduler to tell
// whether a new one arrived.
class CountingListener : public IAsyncSourceReaderListener {
public:
    void handleDataAvailable() override { ++calls; }
    int calls = 0;  // on the scheduler's thread
};

// Builds count bytes whose values cycle through 23 steps from first, so a piece's content depends
// on its start character and misordered pieces show up in the comparison; bytes(3, 'a') gives
// "abc".
std::string bytes(size_t count, char first) {
    std::string text(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        // The modulo keeps the offset bounded: at i = 25 the byte is first + 2, and at i = 23 it
        // wraps back to first.
        text[i] = static_cast<char>(first + i % 23);
    }
    return text;
}

class JAsyncBufferedStreamRetrieverConcurrency : public ::testing::Test {
protected:
    // The defaults give a pool of 8 buffers of 64 bytes; stream_ is kept so tests can ask the
    // scripted reader for its counts of reads and rewinds.
    void make(std::shared_ptr<JScriptedBufferReader> stream, uint32_t count = 8, uint64_t size = 64) {
        stream_ = std::move(stream);
        ASSERT_EQ(retriever_->initialize(stream_, count, size).getCode(), QDError::eNoError);
    }
    // Notifications reach listener_ only while scheduler_ runs, which is why drain and the tests
    // call runOnce.
    void start() { ASSERT_EQ(retriever_->start(&scheduler_, listener_).getCode(), QDError::eNoError); }

    // Reads as the send stage does, giving every buffer back, until an answer other than 2000 or
    // 2024; after 2024 the scheduler runs until the listener hears of new data.
    QDResult drain(std::string& delivered) {
        for (;;) {
            JAsyncBufferPtr buffer;
            QDResult result = retriever_->read(buffer);
            // Each buffer is copied and released at once, so the thread gets its pool back and can
            // keep filling.
            if (result.getCode() == QDError::eNoError) {
                delivered.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
                retriever_->releaseBuffer(buffer);
            } else if (result.getCode() == QDError::eTimeout) {
                // Taking the count before running the scheduler keeps an already counted
                // notification from passing as new; runOnce with kWaitForever blocks until the
                // scheduler has work.
                const int heard = listener_->calls;
                while (listener_->calls == heard) {
                    scheduler_.runOnce(QDSync::kWaitForever);
                }
            } else {
                // Any other code, such as end, too long or incomplete, ends the loop and is
                // returned for the test to check.
                return result;
            }
        }
    }

    JScheduler scheduler_;
    std::shared_ptr<CountingListener> listener_ = std::make_shared<CountingListener>();
    std::shared_ptr<JScriptedBufferReader> stream_;
    // A new retriever for each fixture; tests that loop over cases replace it, because a second
    // initialize on the same one is refused with bad state.
    std::shared_ptr<JAsyncBufferedStreamRetriever> retriever_ =
        std::make_shared<JAsyncBufferedStreamRetriever>();
};

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, DeliversTheWholeStreamThroughASmallPool) {
    std::vector<std::string> pieces;
    std::string expected;
    for (char first = 'a'; first < 'a' + 20; ++first) {
        pieces.push_back(bytes(50, first));
        expected += pieces.back();
    }
    // 20 pieces of 50 bytes make 1000 bytes through 3 buffers of 64, so the thread must wait for
    // releases many times over.
    make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, expected.size(), pieces), 3, 64);
    start();

    std::string delivered;
    EXPECT_EQ(drain(delivered).getCode(), QDError::eEnd);

    EXPECT_EQ(delivered, expected);
    // 20 reads return the pieces and one more returns the stream's end, giving 21.
    EXPECT_EQ(stream_->reads(), 21);
}

// A reader may keep buffers while it waits for more, as long as it leaves some of the pool: the thread
// must still be woken to fill the free ones, also when they are fewer than it waits for while the
// reader has filled buffers left.
TEST_F(JAsyncBufferedStreamRetrieverConcurrency, AReaderKeepingBuffersWhileItWaitsGetsTheWholeStream) {
    std::vector<std::string> pieces;
    std::string expected;
    for (int piece = 0; piece < 40; ++piece) {
        pieces.push_back(bytes(50, static_cast<char>('A' + piece)));
        expected += pieces.back();
    }
    // Below the pool of 8; the reader gives half of them back at once, oldest first.
    for (const size_t kept : {2u, 4u, 6u, 7u}) {
        // With kept = 7, held grows to 7 and then the 3 oldest go back, leaving 4; since 7 is
        // below the pool of 8, the thread always has at least one free buffer to fill.
        SCOPED_TRACE(kept);
        retriever_ = std::make_shared<JAsyncBufferedStreamRetriever>();
        make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, expected.size(), pieces), 8, 64);
        start();

        std::deque<JAsyncBufferPtr> held;
        std::string delivered;
        QDResult result;
        for (;;) {
            JAsyncBufferPtr buffer;
            result = retriever_->read(buffer);
            if (result.getCode() == QDError::eNoError) {
                delivered.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
                held.push_back(std::move(buffer));
                // With kept = 2 only one buffer is released at a time.
                if (held.size() == kept) {
                    for (size_t given = 0; given < kept / 2; ++given) {
                        retriever_->releaseBuffer(held.front());
                        held.pop_front();
                    }
                }
            } else if (result.getCode() == QDError::eTimeout) {
                const int heard = listener_->calls;
                while (listener_->calls == heard) {
                    scheduler_.runOnce(QDSync::kWaitForever);
                }
            } else {
                break;
            }
        }

        EXPECT_EQ(result.getCode(), QDError::eEnd);
        EXPECT_EQ(delivered, expected);
        // Buffers still held are returned before stop so the next case begins clean.
        for (JAsyncBufferPtr& buffer : held) {
            retriever_->releaseBuffer(buffer);
        }
        retriever_->stop();
    }
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, HoldsTheStreamToItsAnnouncedSize) {
    struct Case {
        const char* name;
        QDResultCode sizeCode;
        std::vector<size_t> pieces;
        size_t delivered;
        QDResultCode code;
        const char* text;
    };
    // Each case announces 100 bytes. In {50, 50, 20}, 100 bytes pass and the third piece
    // overshoots, so none of it is delivered. In {60, 60}, the second piece would reach 120 and is
    // withheld whole, so 60 are delivered. {50, 30} ends at 80, below 100, which gives incomplete.
    // With an unknown size nothing is checked and all 120 bytes arrive.
    const Case cases[] = {
        {"longer, the last piece passing the size",
         QDError::eNoError,
         {50, 50, 20},
         100,
         QDError::eTooLong,
         "Received request body longer than claimed at "},
        {"longer in one piece",
         QDError::eNoError,
         {60, 60},
         60,
         QDError::eTooLong,
         "Received request body longer than claimed at "},
        {"shorter",
         QDError::eNoError,
         {50, 30},
         80,
         QDError::eIncomplete,
         "Received request body shorter than claimed at "},
        {"exactly as announced", QDError::eNoError, {60, 40}, 100, QDError::eEnd, ""},
        {"size unknown", QDError::eNotImplemented, {50, 70}, 120, QDError::eEnd, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pieces;
        std::string stream;
        for (size_t size : c.pieces) {
            // pieces.size() is read before the push, so the pieces start at 'A', 'B' and 'C'.
            pieces.push_back(bytes(size, static_cast<char>('A' + pieces.size())));
            stream += pieces.back();
        }
        retriever_ = std::make_shared<JAsyncBufferedStreamRetriever>();
        // 4096-byte buffers hold each piece in one buffer, so the size check acts on whole pieces.
        make(std::make_shared<JScriptedBufferReader>(c.sizeCode, 100, pieces), 8, 4096);
        start();

        std::string delivered;
        const QDResult result = drain(delivered);

        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_THAT(result.getText(), StartsWith(c.text));
        EXPECT_EQ(delivered, stream.substr(0, c.delivered));
        JAsyncBufferPtr none;
        // The ending code sticks, and any further read returns it again.
        EXPECT_EQ(retriever_->read(none).getCode(), c.code);  // every later read
        retriever_->stop();
    }
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, AReadBeforeAnyDataIsAnsweredByOneNotification) {
    const auto gate = std::make_shared<JTestSignal>();
    // The gate keeps the scripted reader inside its first read until set, so the first read finds
    // nothing filled.
    make(std::make_shared<JScriptedBufferReader>(
        QDError::eNoError, 150, std::vector<std::string>{bytes(50, 'a'), bytes(50, 'b'), bytes(50, 'c')},
        gate));
    start();
    ASSERT_TRUE(stream_->entered.wait());
    JAsyncBufferPtr buffer;
    ASSERT_EQ(retriever_->read(buffer).getCode(), QDError::eTimeout);

    gate->set();
    // Runs the scheduler only until the first notification has been counted.
    while (listener_->calls == 0) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    // The whole stream fits the pool: the thread reads it to its end without waiting for releases.
    qdWaitUntil([&] { return stream_->reads() == 4; });
    // Four reads are the three pieces plus the one that returns the end; runOnce(0) runs any
    // queued work without waiting, so a second notification, if one had been posted, would be
    // counted before the check for exactly 1.
    scheduler_.runOnce(0);

    EXPECT_EQ(listener_->calls, 1);
    std::string delivered;
    EXPECT_EQ(drain(delivered).getCode(), QDError::eEnd);
    EXPECT_EQ(delivered, bytes(50, 'a') + bytes(50, 'b') + bytes(50, 'c'));
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, RewindAndStartDeliverTheStreamAgainWithTheSameChecks) {
    // 100 matches 60 + 40 and ends cleanly; with 90 the second piece overshoots, so only the first
    // 60 bytes come through, with too long.
    for (const uint64_t announced : {100u, 90u}) {
        SCOPED_TRACE(announced);
        retriever_ = std::make_shared<JAsyncBufferedStreamRetriever>();
        make(std::make_shared<JScriptedBufferReader>(
                 QDError::eNoError, announced, std::vector<std::string>{bytes(60, 'a'), bytes(40, 'b')}),
             2, 64);
        const QDResultCode expected = announced == 100 ? QDError::eEnd : QDError::eTooLong;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            start();
            std::string delivered;
            EXPECT_EQ(drain(delivered).getCode(), expected);
            EXPECT_EQ(delivered,
                      expected == QDError::eEnd ? bytes(60, 'a') + bytes(40, 'b') : bytes(60, 'a'));
            retriever_->stop();
            // A rewind after each of the two passes gives the 2 rewinds checked below.
            ASSERT_EQ(retriever_->rewind().getCode(), QDError::eNoError);
        }
        EXPECT_EQ(stream_->rewinds(), 2);
    }
}

// A read of the stream that does not end holds neither a rewind nor a new start for ever: each gives
// up with 2024 and changes nothing, and the next one succeeds once the read has ended.
TEST_F(JAsyncBufferedStreamRetrieverConcurrency, RewindAndRestartWaitForAReadInProgressWithALimit) {
    const auto gate = std::make_shared<JTestSignal>();
    make(std::make_shared<JScriptedBufferReader>(
             QDError::eNoError, 100, std::vector<std::string>{bytes(60, 'a'), bytes(40, 'b')}, gate),
         2, 64);
    // The low limit makes rewind and start give up with timeout while the gate still holds the
    // thread inside the reader.
    JAsyncBufferedStreamRetrieverTestPeer::setStopTimeout(*retriever_, 20);
    start();
    ASSERT_TRUE(stream_->entered.wait());
    retriever_->stop();

    EXPECT_EQ(retriever_->rewind().getCode(), QDError::eTimeout);
    EXPECT_EQ(retriever_->start(&scheduler_, listener_).getCode(), QDError::eTimeout);
    retriever_->stop();
    // No rewind reached the stream, which shows the timed-out rewind changed nothing.
    EXPECT_EQ(stream_->rewinds(), 0);

    // Once the read has ended the thread reads no more, and the stream is delivered again from its start.
    JAsyncBufferedStreamRetrieverTestPeer::setStopTimeout(*retriever_, QDSync::kWaitForever);
    gate->set();
    ASSERT_EQ(retriever_->rewind().getCode(), QDError::eNoError);
    EXPECT_EQ(stream_->rewinds(), 1);
    // A single read shows that after stop the thread did not go on reading once the gate opened.
    EXPECT_EQ(stream_->reads(), 1);
    start();
    std::string delivered;
    EXPECT_EQ(drain(delivered).getCode(), QDError::eEnd);
    EXPECT_EQ(delivered, bytes(60, 'a') + bytes(40, 'b'));
}

// A send stopped halfway leaves the stream where it was: a caller reading afterwards, on its own
// thread, gets what the thread had read ahead and then the rest, in order.
TEST_F(JAsyncBufferedStreamRetrieverConcurrency, AfterAStopTheCallerReadsOnWhereTheSendLeft) {
    const std::string body = bytes(50, 'a') + bytes(50, 'b') + bytes(50, 'c') + bytes(50, 'd');
    make(std::make_shared<JScriptedBufferReader>(
             QDError::eNoError, 200,
             std::vector<std::string>{bytes(50, 'a'), bytes(50, 'b'), bytes(50, 'c'), bytes(50, 'd')}),
         2, 64);
    start();
    JAsyncBufferPtr first;
    QDResult read;
    while ((read = retriever_->read(first)).getCode() == QDError::eTimeout) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    ASSERT_EQ(read.getCode(), QDError::eNoError);
    const std::string sent(reinterpret_cast<const char*>(first->getData()), first->getDataLength());
    retriever_->releaseBuffer(first);
    // The stop comes after only one buffer was taken, while the thread may have filled more ahead
    // of it.
    retriever_->stop();

    std::string rest;
    EXPECT_EQ(drain(rest).getCode(), QDError::eEnd);
    // The concatenation must equal the body exactly, with nothing lost or repeated across the
    // stop.
    EXPECT_EQ(sent + rest, body);
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, ABufferHandedBackComesAgainFirst) {
    make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, 100,
                                                 std::vector<std::string>{bytes(50, 'a'), bytes(50, 'b')}));
    start();
    std::string delivered;
    JAsyncBufferPtr first;
    QDResult read;
    while ((read = retriever_->read(first)).getCode() == QDError::eTimeout) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    ASSERT_EQ(read.getCode(), QDError::eNoError);
    // Consuming 20 bytes leaves 30 unread in the buffer that goes back.
    ASSERT_EQ(first->consume(20).getCode(), QDError::eNoError);

    retriever_->unreadBuffer(first);

    // unreadBuffer takes the caller's pointer and clears it.
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(drain(delivered).getCode(), QDError::eEnd);
    // The unread remainder comes first: bytes 20 to 49 of the first piece, then the second piece.
    EXPECT_EQ(delivered, bytes(50, 'a').substr(20) + bytes(50, 'b'));
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, PrefixRoomIsReservedInEveryBuffer) {
    make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, 100,
                                                 std::vector<std::string>{bytes(100, 'a')}));
    // A prefix of 64 would fill a whole 64-byte buffer and is refused.
    const QDResult tooLarge = retriever_->reservePrefix(64);
    EXPECT_EQ(tooLarge.getCode(), QDError::eTooLong);
    EXPECT_THAT(tooLarge.getText(),
                StartsWith("Attempted to reserve prefix larger than the buffer size at "));
    ASSERT_EQ(retriever_->reservePrefix(16).getCode(), QDError::eNoError);
    start();
    // Once started, the prefix can no longer change.
    const QDResult active = retriever_->reservePrefix(1);
    EXPECT_EQ(active.getCode(), QDError::eBadState);
    EXPECT_THAT(active.getText(), StartsWith("Reader already active at "));

    JAsyncBufferPtr buffer;
    QDResult read;
    while ((read = retriever_->read(buffer)).getCode() == QDError::eTimeout) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    ASSERT_EQ(read.getCode(), QDError::eNoError);
    // 64 - 16 = 48 bytes of data per buffer, leaving the reserved 16 free for addPrefix.
    EXPECT_EQ(buffer->getDataLength(), 48u);
    EXPECT_EQ(buffer->addPrefix("0123456789abcdef", 16).getCode(), QDError::eNoError);
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, TotalSizeIsTheAnnouncedOne) {
    uint64_t size = 0;
    // Before initialize there is no stream to ask, so the answer is not initialized.
    EXPECT_EQ(retriever_->getTotalSize(&size).getCode(), QDError::eNotInitialized);
    make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, 12345, std::vector<std::string>{}));
    ASSERT_EQ(retriever_->getTotalSize(&size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, 12345u);
    EXPECT_EQ(retriever_->initialize(stream_, 8, 64).getCode(), QDError::eBadState);
    // A pool of zero buffers is refused as a bad parameter.
    EXPECT_EQ(std::make_shared<JAsyncBufferedStreamRetriever>()->initialize(stream_, 0, 64).getCode(),
              QDError::eBadParameter);
}

// The owner lets go while the thread is inside a read: the thread then holds the last reference, and
// the retriever goes on that thread, which must not wait for itself.
TEST_F(JAsyncBufferedStreamRetrieverConcurrency, TheOwnerMayLetGoWhileTheThreadReads) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    const auto gate = std::make_shared<JTestSignal>();
    make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, 50,
                                                 std::vector<std::string>{bytes(50, 'a')}, gate));
    start();
    ASSERT_TRUE(stream_->entered.wait());

    // Dropping the owner while the gate holds the reader leaves the thread with the last
    // reference.
    retriever_.reset();
    gate->set();

    ASSERT_TRUE(stream_->closed.wait());
    // The log line and the absence of errors show the retriever was destroyed on its own thread
    // without waiting for itself.
    waitForLogMessage(log, "Thread \"StreamRetriever\" deleting itself.");
    EXPECT_THAT(loggedErrors(log), IsEmpty());
}

TEST_F(JAsyncBufferedStreamRetrieverConcurrency, DestroyingEndsAThreadWaitingForReleases) {
    // One 64-byte buffer against a 5000-byte piece: the thread fills its only buffer and then
    // waits for a release that never comes, until destruction ends the wait.
    make(std::make_shared<JScriptedBufferReader>(QDError::eNoError, 5000,
                                                 std::vector<std::string>{bytes(5000, 'a')}),
         1, 64);
    start();
    ASSERT_TRUE(stream_->entered.wait());

    retriever_.reset();

    ASSERT_TRUE(stream_->closed.wait());
}

}  // namespace
}  // namespace sockets::jscheduler
