#include "sockets/jscheduler/JAsyncBufferedInputStreamSubmitter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JPumpTestSupport.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A blocking writer that keeps what it is given. Writes from the one numbered gatedFrom (from 1) on
// wait for the gate when there is one; the write numbered failAt fails with the given result instead.
class RecordingWriter : public IAsyncBufferWriter {
public:
    explicit RecordingWriter(std::shared_ptr<JTestSignal> gate = nullptr, int failAt = 0,
                             QDResult failure = QDError::eNoError, int gatedFrom = 1)
        : gate_(std::move(gate)), failAt_(failAt), failure_(std::move(failure)), gatedFrom_(gatedFrom) {}
    ~RecordingWriter() override {
        if (destroyed != nullptr) {
            destroyed->set();
        }
    }

    QDResult write(const JAsyncBufferPtr& buffer, uint64_t* written) override {
        entered.set();
        bool gated = false;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            gated = ++begun_ >= gatedFrom_;
        }
        if (gated && gate_ != nullptr) {
            gate_->wait();
        }
        std::lock_guard<std::mutex> guard(mutex_);
        if (++writes_ == failAt_) {
            return failure_;
        }
        content_.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
        *written = buffer->getDataLength();
        return buffer->consume(*written);
    }

    std::string content() {
        std::lock_guard<std::mutex> guard(mutex_);
        return content_;
    }
    int writes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return writes_;
    }
    int begun() {
        std::lock_guard<std::mutex> guard(mutex_);
        return begun_;
    }

    JTestSignal entered;                     // a write has begun
    std::shared_ptr<JTestSignal> destroyed;  // set when the writer goes, when given

private:
    const std::shared_ptr<JTestSignal> gate_;  // may be null
    const int failAt_;
    const QDResult failure_;
    const int gatedFrom_;
    std::mutex mutex_;
    std::string content_;
    int begun_ = 0;   // writes begun
    int writes_ = 0;  // writes past the gate
};

// Records what it is told; on the scheduler's thread.
class RecordingListener : public IAsyncStoreWriterListener {
public:
    void handleBytesWritten(uint64_t count) override {
        counts.push_back(count);
        threads.push_back(std::this_thread::get_id());
        if (afterCount) {
            afterCount();
        }
    }
    void handleWriteFailed(const QDResult& result) override {
        failures.push_back(result);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<uint64_t> counts;
    std::vector<QDResult> failures;
    std::vector<std::thread::id> threads;
    std::function<void()> afterCount;  // called after each count is recorded, when set
};

class JAsyncBufferedInputStreamSubmitterConcurrency : public ::testing::Test {
protected:
    void make(std::shared_ptr<RecordingWriter> writer, uint64_t count = 8, uint64_t size = 4096) {
        writer_ = std::move(writer);
        ASSERT_EQ(submitter_->initialize(writer_, count, size).getCode(), QDError::eNoError);
        submitter_->setScheduler(&scheduler_);
        submitter_->start();
        // The start's own announcement (of counts written before it) goes now, with nothing in it.
        scheduler_.runOnce(0);
    }
    // Takes a free buffer (running the scheduler while none is free), fills it with text and submits it.
    void submit(const std::string& text, JAsyncBufferedInputStreamSubmitter::Wake wake =
                                             JAsyncBufferedInputStreamSubmitter::Wake::kNow) {
        JAsyncBufferPtr buffer;
        while (!submitter_->acquireBuffer(buffer)) {
            scheduler_.runOnce(QDSync::kWaitForever);
        }
        ASSERT_GE(buffer->getCapacity(), text.size());
        std::memcpy(buffer->getData(), text.data(), text.size());
        buffer->setDataLength(text.size());
        ASSERT_EQ(submitter_->submitBuffer(buffer, wake).getCode(), QDError::eNoError);
        EXPECT_EQ(buffer, nullptr);
    }
    // Submits texts of first to last letters, adding their sizes to sizes.
    void submitLengths(size_t first, size_t last, char letter, std::vector<uint64_t>& sizes) {
        for (size_t length = first; length <= last; ++length) {
            submit(std::string(length, letter));
            sizes.push_back(length);
        }
    }
    // Waits, as an owner does at the body's end, until reports counts or failures have come.
    void runUntilReported(size_t reports) {
        while (listener_->counts.size() + listener_->failures.size() < reports) {
            submitter_->awaitWritten();
            scheduler_.runOnce(QDSync::kWaitForever);
        }
    }

    JScheduler scheduler_;
    std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
    std::shared_ptr<RecordingWriter> writer_;
    std::shared_ptr<JAsyncBufferedInputStreamSubmitter> submitter_ =
        std::make_shared<JAsyncBufferedInputStreamSubmitter>(listener_);
};

TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, WritesEveryBufferInOrderAndReportsEachCount) {
    make(std::make_shared<RecordingWriter>(), 3, 64);
    std::string expected;
    std::vector<uint64_t> sizes;
    for (size_t i = 0; i < 40; ++i) {
        const std::string text(1 + i % 64, static_cast<char>('a' + i % 26));
        submit(text);
        expected += text;
        sizes.push_back(text.size());
    }
    runUntilReported(sizes.size());

    EXPECT_EQ(writer_->content(), expected);
    EXPECT_THAT(listener_->counts, ElementsAreArray(sizes));
    for (const std::thread::id& thread : listener_->threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

// Runs of buffers whose wake-up is deferred, each closed by wakeWorker: a run of one waits for it,
// longer ones wake the worker at their second buffer, and a pool smaller than the run is refilled
// meanwhile. Every buffer is written once and reported, in order.
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, DeferredWakeUpsWriteAndReportEveryBufferInOrder) {
    make(std::make_shared<RecordingWriter>(), 3, 64);
    const size_t runs[] = {1, 2, 1, 3, 7, 1, 4};
    std::string expected;
    std::vector<uint64_t> sizes;
    for (const size_t run : runs) {
        SCOPED_TRACE(run);
        for (size_t i = 0; i < run; ++i) {
            const std::string text(1 + sizes.size() % 64, static_cast<char>('a' + sizes.size() % 26));
            submit(text, JAsyncBufferedInputStreamSubmitter::Wake::kDeferred);
            expected += text;
            sizes.push_back(text.size());
        }
        submitter_->wakeWorker();
        runUntilReported(sizes.size());
        EXPECT_EQ(writer_->content(), expected);
    }
    EXPECT_THAT(listener_->counts, ElementsAreArray(sizes));
}

// The second waiting buffer wakes the worker without wakeWorker.
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, TheSecondDeferredBufferWakesTheWorker) {
    make(std::make_shared<RecordingWriter>());
    submit("one", JAsyncBufferedInputStreamSubmitter::Wake::kDeferred);
    submit("two", JAsyncBufferedInputStreamSubmitter::Wake::kDeferred);
    runUntilReported(2);
    EXPECT_EQ(writer_->content(), "onetwo");
}

// An owner with free buffers is not told of what was written until it waits for the counts: it
// hears of them once it asks, when the worker has written its queue out (or at once from an idle
// worker). An owner waiting for a buffer is told as the pool refills (AllBuffersOut... below).
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, CountsAreAnnouncedOnlyOnceTheOwnerWaitsForThem) {
    const auto gate = std::make_shared<JTestSignal>();
    make(std::make_shared<RecordingWriter>(gate, 0, QDError::eNoError, 2));
    submit("one");
    qdWaitUntil([&] { return writer_->writes() == 1; });
    submit("two");
    // The worker is done with the first buffer, its announcement included, once it writes the second.
    qdWaitUntil([&] { return writer_->begun() == 2; });
    scheduler_.runOnce(0);
    EXPECT_THAT(listener_->counts, IsEmpty());

    submitter_->awaitWritten();
    gate->set();
    while (listener_->counts.size() < 2) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    EXPECT_THAT(listener_->counts, ElementsAre(3u, 3u));

    submit("three");
    qdWaitUntil([&] { return writer_->writes() == 3; });
    submitter_->awaitWritten();
    while (listener_->counts.size() < 3) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    EXPECT_THAT(listener_->counts, ElementsAre(3u, 3u, 5u));
}

// An owner that never waits still hears of its counts once kUnreportedBound of them wait, so that
// their list stays short.
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, CountsThatNobodyWaitsForAreAnnouncedAtTheBound) {
    make(std::make_shared<RecordingWriter>());
    std::vector<uint64_t> sizes;
    for (size_t i = 1; i <= JAsyncBufferedInputStreamSubmitter::kUnreportedBound; ++i) {
        // Each buffer is taken once the one before is back, so the pool is never found empty.
        qdWaitUntil([&] { return writer_->writes() == static_cast<int>(i - 1); });
        submit(std::string(i, 'a'));
        sizes.push_back(i);
    }
    while (listener_->counts.size() < sizes.size()) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    EXPECT_THAT(listener_->counts, ElementsAreArray(sizes));
}

TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, AllBuffersOutStopTheOwnerUntilCountsComeBack) {
    const auto gate = std::make_shared<JTestSignal>();
    make(std::make_shared<RecordingWriter>(gate));
    for (int i = 0; i < 8; ++i) {
        submit("chunk");
    }
    JAsyncBufferPtr ninth;
    EXPECT_FALSE(submitter_->acquireBuffer(ninth));

    // Found empty, the pool's refill is announced without the owner asking.
    gate->set();
    while (listener_->counts.empty()) {
        scheduler_.runOnce(QDSync::kWaitForever);
    }
    runUntilReported(8);

    EXPECT_THAT(listener_->counts, ElementsAreArray(std::vector<uint64_t>(8, 5)));
    EXPECT_TRUE(submitter_->acquireBuffer(ninth));
    EXPECT_EQ(ninth->getDataLength(), 0u);
    EXPECT_EQ(ninth->getCapacity(), 4096u);
}

TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, TheFirstWriteFailureIsReportedAtEveryNotification) {
    make(std::make_shared<RecordingWriter>(nullptr, 2, QDResult(QDError::eDiskFull, "disk full")));
    submit("one");
    runUntilReported(1);
    submit("two");
    runUntilReported(2);
    submit("three");
    runUntilReported(3);

    EXPECT_THAT(listener_->counts, ElementsAre(3u));
    ASSERT_EQ(listener_->failures.size(), 2u);
    for (const QDResult& failure : listener_->failures) {
        EXPECT_EQ(failure.getCode(), QDError::eDiskFull);
        EXPECT_THAT(failure.getText(), StartsWith("disk full\n\tError returned at "));
    }
}

// Counts reach the owner in runs (the worker announces them when its queue is written out or half
// the pool waits): each still comes alone and in order, and those written while reporting is off
// come at the next start.
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, CountsComeInOrderAndNoneIsLostAcrossAStop) {
    const auto gate = std::make_shared<JTestSignal>();
    make(std::make_shared<RecordingWriter>(gate));
    std::vector<uint64_t> sizes;
    submitLengths(1, 8, 'a', sizes);
    // The whole pool is written back to back.
    gate->set();
    runUntilReported(sizes.size());
    EXPECT_THAT(listener_->counts, ElementsAreArray(sizes));

    submitter_->stop();
    submitLengths(9, 14, 'b', sizes);
    qdWaitUntil([&] { return writer_->writes() == 14; });
    scheduler_.runOnce(0);
    EXPECT_EQ(listener_->counts.size(), 8u);

    submitter_->start();
    runUntilReported(sizes.size());
    EXPECT_THAT(listener_->counts, ElementsAreArray(sizes));
}

// A listener that stops the reports within a run leaves the rest of the run's counts for the next
// start, ahead of those written meanwhile: none is lost, none comes twice.
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, CountsLeftByAStopWithinARunComeFirstAtTheNextStart) {
    const auto gate = std::make_shared<JTestSignal>();
    make(std::make_shared<RecordingWriter>(gate));
    std::vector<uint64_t> sizes;
    submitLengths(1, 8, 'a', sizes);
    listener_->afterCount = [this] {
        if (listener_->counts.size() == 3) {
            submitter_->stop();
        }
    };
    gate->set();
    qdWaitUntil([&] { return writer_->writes() == 8; });
    runUntilReported(3);
    scheduler_.runOnce(0);
    EXPECT_EQ(listener_->counts.size(), 3u);

    submitLengths(9, 14, 'b', sizes);
    qdWaitUntil([&] { return writer_->writes() == 14; });
    submitter_->start();
    runUntilReported(sizes.size());
    EXPECT_THAT(listener_->counts, ElementsAreArray(sizes));
}

TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, NothingIsReportedAfterStop) {
    make(std::make_shared<RecordingWriter>());
    submitter_->stop();
    submit("unreported");
    qdWaitUntil([&] { return writer_->writes() == 1; });
    JAsyncBufferPtr buffer;
    qdWaitUntil([&] {
        // The buffer is back in the pool once all 8 can be taken.
        std::vector<JAsyncBufferPtr> taken;
        while (submitter_->acquireBuffer(buffer)) {
            taken.push_back(buffer);
        }
        for (JAsyncBufferPtr& back : taken) {
            submitter_->releaseBuffer(back);
        }
        return taken.size() == 8;
    });
    scheduler_.runOnce(0);

    EXPECT_THAT(listener_->counts, IsEmpty());
    EXPECT_EQ(writer_->content(), "unreported");
}

TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, RefusesBadSetUps) {
    const auto writer = std::make_shared<RecordingWriter>();
    JAsyncBufferPtr buffer = std::make_shared<JAsyncBuffer>();
    EXPECT_EQ(submitter_->submitBuffer(buffer).getCode(), QDError::eBadState);
    EXPECT_EQ(submitter_->initialize(writer, 0, 4096).getCode(), QDError::eBadParameter);
    EXPECT_EQ(submitter_->initialize(writer, 8, 0).getCode(), QDError::eBadParameter);
    EXPECT_EQ(submitter_->initialize(nullptr, 8, 4096).getCode(), QDError::eBadParameter);
    ASSERT_EQ(submitter_->initialize(writer, 8, 4096).getCode(), QDError::eNoError);
    EXPECT_EQ(submitter_->initialize(writer, 8, 4096).getCode(), QDError::eBadState);
}

// The owner lets go while the worker is inside a write: the worker then holds the last reference,
// and the submitter goes on the worker, which must not wait for itself. The writes still queued are
// dropped.
TEST_F(JAsyncBufferedInputStreamSubmitterConcurrency, TheOwnerMayLetGoWhileTheWorkerWrites) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    const auto gate = std::make_shared<JTestSignal>();
    const auto writerGone = std::make_shared<JTestSignal>();
    make(std::make_shared<RecordingWriter>(gate));
    writer_->destroyed = writerGone;
    RecordingWriter* writer = writer_.get();
    writer_.reset();
    submit("first");
    submit("second");
    submit("third");
    ASSERT_TRUE(writer->entered.wait());

    submitter_.reset();
    gate->set();

    ASSERT_TRUE(writerGone->wait());
    waitForLogMessage(log, "Thread \"JAsyncBufferedInputStreamSubmitter\" deleting itself.");
    EXPECT_THAT(loggedErrors(log), IsEmpty());
}

}  // namespace
}  // namespace sockets::jscheduler
