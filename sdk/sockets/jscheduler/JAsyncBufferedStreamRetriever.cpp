/*
 * Feeds a reader from a blocking stream through a bounded buffer pool, read by a RetrieverThread
 * or, while not started, by the caller. The thread runs fill, which repeats pull: take a free
 * buffer under the mutex, read the stream without it, then file the result with takeFilled.
 * Readers take filled buffers through takeNext, which answers eTimeout and sets waiting_ when none
 * is ready. The next filing then sets the notify task's event, and deliverNotification calls the
 * listener. Releases and reads wake a starved thread through takeWakeDue; rewind, start and the
 * destructor first wait for the thread to end.
 */
#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDEvent.h"

#include "qdrt/threads/QDSync.h"
#include "qdrt/threads/QDThread.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JPumpThreadT.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"

namespace sockets::jscheduler {

namespace {

// Constructor arguments of the thread's wake event below.
constexpr uint32_t kAutoReset = 0;
constexpr uint32_t kUnregistered = 0;

}  // namespace

// Reads the stream into the pool whenever it is woken (at its start and by every release) until the
// stream ends or fails, or it is asked to stop. Owns its wake event, so that it never waits on memory
// of a retriever that may be gone.
class JAsyncBufferedStreamRetriever::RetrieverThread : public JPumpThreadT<QDThread> {
public:
    explicit RetrieverThread(std::weak_ptr<JAsyncBufferedStreamRetriever> retriever)
        : JPumpThreadT<QDThread>("StreamRetriever", 3), retriever_(std::move(retriever)) {}

    // Any thread.
    void wake() { qdReportResultIfError(QDLogLevel::eError, wake_.set(), QD_LOCATION); }

    // The stop flag is set before the event, so the woken run sees it; in the other order run
    // could wake, find no stop, fill and wait again.
    QDResult requestStop() override {
        QD_RETURN_IF_ERROR(QDThread::requestStop());
        QD_RETURN_IF_ERROR(wake_.set());
        return QDError::eNoError;
    }

protected:
    QDResult run() override {
        markRunning();
        // wake_ is set once by startThread, then by requestStop and by each due wake; every wait
        // consumes one setting.
        for (;;) {
            QD_RETURN_IF_ERROR(wake_.wait(QDSync::kWaitForever));
            if (isStopRequested()) {
                return QDError::eNoError;
            }
            // The strong reference lasts one fill only, so between wakes the thread keeps nothing
            // alive, and a destroyed retriever ends the thread here.
            const std::shared_ptr<JAsyncBufferedStreamRetriever> retriever = retriever_.lock();
            if (retriever == nullptr || !retriever->fill(*this)) {
                return QDError::eNoError;
            }
        }
    }

private:
    const std::weak_ptr<JAsyncBufferedStreamRetriever> retriever_;
    QDEvent wake_{"AsyncBufferedStreamReceiveEvent", kAutoReset, kUnregistered};
};

// The stream is closed only after the thread has ended, so no read of it overlaps the close.
JAsyncBufferedStreamRetriever::~JAsyncBufferedStreamRetriever() {
    // Prompt without a limit: a thread inside a read holds the retriever, so it is not going now.
    static_cast<void>(stopThread(QDSync::kWaitForever));
    if (stream_ != nullptr) {
        // Nothing is left to report it to.
        static_cast<void>(stream_->close());
    }
}

QDResult JAsyncBufferedStreamRetriever::initialize(const IAsyncBufferReaderPtr& stream, uint32_t count,
                                                   uint64_t size) {
    QD_CHECK_PARAMETER(stream != nullptr && count != 0 && size != 0);
    QD_CHECK_STATE(stream_ == nullptr);
    // A failed size query is stored with the size, not returned; takeFilled then skips both size
    // checks.
    uint64_t totalSize = 0;
    const QDResult sizeResult = stream->getSize(&totalSize);
    // The pool is built locally and stream_ set only after every buffer is allocated, so a failure
    // leaves stream_ null and a later initialize is still allowed.
    JAsyncBufferList pool;
    try {
        notifyTask_ = std::make_shared<NotifyTask>("JAsyncNotifyTask", weak_from_this());
        for (uint32_t i = 0; i < count; ++i) {
            pool.push_back(std::make_shared<JAsyncBuffer>());
            QD_RETURN_IF_ERROR(pool.back()->allocate(size));
        }
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    stream_ = stream;
    std::lock_guard<std::mutex> guard(mutex_);
    totalSize_ = totalSize;
    sizeResult_ = sizeResult;
    delivered_ = 0;
    bufferSize_ = size;
    // Half the pool, rounded up: 8 buffers give 4, 3 give 2, 1 gives 1.
    wakeBatch_ = (count + 1) / 2;
    free_.swap(pool);
    return QDError::eNoError;
}

QDResult JAsyncBufferedStreamRetriever::getTotalSize(uint64_t* size) {
    QD_CHECK_PARAMETER(size != nullptr);
    std::lock_guard<std::mutex> guard(mutex_);
    *size = totalSize_;
    return sizeResult_;
}

QDResult JAsyncBufferedStreamRetriever::reservePrefix(uint64_t n) {
    if (active_) {
        return QDResult(QDError::eBadState, "Reader already active", QD_LOCATION);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // Before initialize bufferSize_ is 0 and every n is refused. With 4096-byte buffers, reserving
    // 4095 succeeds; a further 1 makes 4096 and is refused. Testing n alone first refuses a huge n
    // before it is added.
    if (n >= bufferSize_ || prefixReserve_ + n >= bufferSize_) {
        return QDResult(QDError::eTooLong, "Attempted to reserve prefix larger than the buffer size",
                        QD_LOCATION);
    }
    prefixReserve_ += n;
    return QDError::eNoError;
}

QDResult JAsyncBufferedStreamRetriever::start(IScheduler* scheduler,
                                              const std::weak_ptr<IAsyncSourceReaderListener>& listener) {
    QD_CHECK_PARAMETER(scheduler != nullptr);
    QD_CHECK_STATE(stream_ != nullptr);
    scheduler_ = scheduler;
    listener_ = listener;
    {
        // Clears an earlier end or failure and any stale waiting or starved flag before the new
        // thread can pull.
        std::lock_guard<std::mutex> guard(mutex_);
        streamResult_ = QDResult(QDError::eNoError);
        ended_ = false;
        waiting_ = false;
        starved_ = false;
    }
    active_ = true;
    // deliverNotification adds the task again each time it runs while active_.
    scheduler_->addTriggeredTask(notifyTask_, notifyTask_->getEvent());
    QD_RETURN_IF_ERROR(startThread());
    return QDError::eNoError;
}

void JAsyncBufferedStreamRetriever::stop() {
    // The thread is not waited for here; the next start, rewind or not-started read waits for it.
    active_ = false;
    if (scheduler_ != nullptr) {
        scheduler_->removeTask(notifyTask_);
    }
    if (thread_ != nullptr) {
        qdReportResultIfError(QDLogLevel::eError, thread_->requestStop(), QD_LOCATION);
    }
}

QDResult JAsyncBufferedStreamRetriever::read(JAsyncBufferPtr& out) {
    if (!active_) {
        return readHere(out);
    }
    // Never blocks: answers from what the thread has already filed.
    return takeNext(out);
}

void JAsyncBufferedStreamRetriever::unreadBuffer(JAsyncBufferPtr& buffer) {
    if (buffer != nullptr) {
        std::lock_guard<std::mutex> guard(mutex_);
        // Placed by the source offset pull gave it; the reader now holds data it can find itself,
        // so no notification is owed.
        insertInSourceOrder(filled_, std::move(buffer));
        waiting_ = false;
    }
    buffer.reset();
}

void JAsyncBufferedStreamRetriever::releaseBuffer(JAsyncBufferPtr& buffer) {
    if (buffer == nullptr) {
        return;
    }
    // Cleared here so pull always takes an empty buffer from free_.
    buffer->clear();
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        free_.push_back(std::move(buffer));
        wake = takeWakeDue();
    }
    buffer.reset();
    // Woken outside the mutex; wake only sets the thread's own event.
    wakeThreadIf(wake);
}

QDResult JAsyncBufferedStreamRetriever::rewind() {
    QD_CHECK_STATE(stream_ != nullptr);
    // On timeout this returns before anything below changes.
    QD_RETURN_IF_ERROR(stopThread(stopTimeoutMs_));
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (JAsyncBufferPtr& buffer : filled_) {
            buffer->clear();
            free_.push_back(std::move(buffer));
        }
        filled_.clear();
        // The size checks in takeFilled count from zero again, matching the rewound stream.
        delivered_ = 0;
        streamResult_ = QDResult(QDError::eNoError);
        ended_ = false;
    }
    QD_RETURN_IF_ERROR(stream_->rewind());
    return QDError::eNoError;
}

bool JAsyncBufferedStreamRetriever::fill(RetrieverThread& thread) {
    for (;;) {
        // A rewind or a new start waits for this thread: it reads no more once asked to stop.
        if (thread.isStopRequested()) {
            return false;
        }
        switch (pull()) {
            case Pull::kRead:
                break;
            // The thread waits for a release to wake it; kDone and a stop request end it.
            case Pull::kNoBuffer:
                return true;
            case Pull::kDone:
                return false;
        }
    }
}

JAsyncBufferedStreamRetriever::Pull JAsyncBufferedStreamRetriever::pull() {
    JAsyncBufferPtr buffer;
    uint64_t prefixReserve = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (ended_ || streamResult_._isQDResultError()) {
            return Pull::kDone;
        }
        if (free_.empty()) {
            starved_ = true;
            return Pull::kNoBuffer;
        }
        buffer = std::move(free_.front());
        free_.pop_front();
        prefixReserve = prefixReserve_;
        // The offset is the stream position of this buffer's first byte, which unreadBuffer uses
        // to restore order.
        buffer->setSourceOffset(delivered_);
    }
    // A failed reserve skips the read and is filed as a stream failure.
    QDResult read = buffer->reservePrefix(prefixReserve);
    if (!read._isQDResultError()) {
        read = stream_->read(buffer);
    }
    bool notify = false;
    const bool goOn = takeFilled(buffer, read, notify);
    if (notify) {
        // The scheduler is woken once the set is over, not while it still holds the event's waiter list.
        const JSchedulerWakeup::DeferScope wakeAfterSet;
        qdReportResultIfError(QDLogLevel::eError, notifyTask_->getEvent()->set(), QD_LOCATION);
    }
    return goOn ? Pull::kRead : Pull::kDone;
}

QDResult JAsyncBufferedStreamRetriever::readHere(JAsyncBufferPtr& out) {
    // The thread of an earlier start may still be inside a read of the stream.
    QD_RETURN_IF_ERROR(stopThread(stopTimeoutMs_));
    // A pull that read zero bytes without an end returns kRead, so the loop pulls again.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!filled_.empty()) {
                break;
            }
        }
        // kNoBuffer here means the caller holds every buffer; takeNext then answers eTimeout.
        if (pull() != Pull::kRead) {
            break;
        }
    }
    return takeNext(out);
}

QDResult JAsyncBufferedStreamRetriever::takeNext(JAsyncBufferPtr& out) {
    bool wake = false;
    QDResult taken;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        taken = takeFirstFilled(out);
        // In the same lock as the take, so the reader that empties filled_ wakes a starved thread.
        wake = takeWakeDue();
    }
    wakeThreadIf(wake);
    return taken;
}

QDResult JAsyncBufferedStreamRetriever::takeFirstFilled(JAsyncBufferPtr& out) {
    // Filled buffers come before a stored failure or end, so bytes read before either still reach
    // the reader.
    if (!filled_.empty()) {
        out = std::move(filled_.front());
        filled_.pop_front();
        waiting_ = false;
        return QDError::eNoError;
    }
    if (streamResult_._isQDResultError()) {
        return streamResult_;
    }
    if (ended_) {
        return QDError::eEnd;
    }
    waiting_ = true;
    return QDError::eTimeout;
}

bool JAsyncBufferedStreamRetriever::takeWakeDue() {
    // A run of buffers per wake-up: the thread refills half the pool while the reader still sends the
    // other half, and is woken at once when the reader has nothing filled left.
    const bool due = starved_ && !free_.empty() && (free_.size() >= wakeBatch_ || filled_.empty());
    // Cleared when due, so the releases that follow do not wake it again.
    starved_ = starved_ && !due;
    return due;
}

void JAsyncBufferedStreamRetriever::wakeThreadIf(bool wake) {
    if (wake && thread_ != nullptr) {
        thread_->wake();
    }
}

bool JAsyncBufferedStreamRetriever::takeFilled(const JAsyncBufferPtr& buffer, const QDResult& read,
                                               bool& notify) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Only a reader that was told 2024 waits for news; one that was not finds the buffer itself.
    notify = waiting_;
    const bool sizeKnown = !sizeResult_._isQDResultError();
    // A failed read counts no bytes; an eEnd read still delivers what it filled.
    const uint64_t length =
        read._isQDResultError() && read.getCode() != QDError::eEnd ? 0 : buffer->getDataLength();
    delivered_ += length;
    bool deliver = length != 0;
    // With a size of 10, reads of 6 and 6 make 12: the second buffer is refused and goes back to
    // free_. An eEnd at 8 gives eIncomplete instead.
    if (sizeKnown && delivered_ > totalSize_) {
        // Sent, these bytes would pass the announced Content-Length and become the start of the
        // next request on a kept-alive connection.
        streamResult_ = QDResult(QDError::eTooLong, "Received request body longer than claimed", QD_LOCATION);
        deliver = false;
    } else if (read.getCode() == QDError::eEnd) {
        if (!sizeKnown || delivered_ >= totalSize_) {
            ended_ = true;
        } else {
            streamResult_ =
                QDResult(QDError::eIncomplete, "Received request body shorter than claimed", QD_LOCATION);
        }
    } else if (read._isQDResultError()) {
        streamResult_ = QD_ERROR_RETURNED(read);
    }
    if (deliver) {
        filled_.push_back(buffer);
    } else {
        buffer->clear();
        free_.push_back(buffer);
    }
    // pull turns true into kRead and false into kDone.
    return !ended_ && !streamResult_._isQDResultError();
}

void JAsyncBufferedStreamRetriever::deliverNotification() {
    // Re-added before the listener runs, so news filed during the callback still fires the task.
    if (active_) {
        scheduler_->addTriggeredTask(notifyTask_, notifyTask_->getEvent());
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Cleared under the mutex so one eTimeout answer gets at most one notification.
        if (!waiting_) {
            return;
        }
        waiting_ = false;
    }
    // Called outside the mutex; a listener that is gone is skipped.
    if (const IAsyncSourceReaderListenerPtr listener = listener_.lock()) {
        listener->handleDataAvailable();
    }
}

QDResult JAsyncBufferedStreamRetriever::startThread() {
    QD_RETURN_IF_ERROR(stopThread(stopTimeoutMs_));
    try {
        thread_ = std::make_shared<RetrieverThread>(weak_from_this());
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(thread_->start());
    // run waits for its event before filling, so this wake starts the first fill.
    thread_->wake();
    return QDError::eNoError;
}

QDResult JAsyncBufferedStreamRetriever::stopThread(uint32_t timeoutMs) {
    QD_RETURN_IF_ERROR(RetrieverThread::endWithin(thread_, timeoutMs));
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
