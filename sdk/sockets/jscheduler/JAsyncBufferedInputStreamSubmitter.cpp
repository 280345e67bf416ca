#include "sockets/jscheduler/JAsyncBufferedInputStreamSubmitter.h"

#include <semaphore.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThread.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JPumpThreadT.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"
#include "sockets/jscheduler/QDTaskAdapter.h"

namespace sockets::jscheduler {

// Writes the submitted buffers on the worker until none is left.
class JAsyncBufferedInputStreamSubmitter::WriteTask : public QDTask {
public:
    explicit WriteTask(std::weak_ptr<JAsyncBufferedInputStreamSubmitter> submitter)
        : QDTask("JAsyncWriteTask", 0), submitter_(std::move(submitter)) {}

    QDResult run(QDThread* /*thread*/) override {
        // Taken from the queue with the report of the one before; dropped unwritten when the
        // submitter goes meanwhile.
        JAsyncBufferPtr buffer;
        for (;;) {
            const auto submitter = submitter_.lock();
            if (submitter == nullptr || !submitter->writeNext(buffer)) {
                return QDError::eNoError;
            }
        }
    }

private:
    const std::weak_ptr<JAsyncBufferedInputStreamSubmitter> submitter_;
};

// Runs the write task whenever it is woken, until it is asked to stop. Owns its wake-up, so that it
// never waits on memory of a submitter that may be gone, and the task, which it runs wrapped as a
// scheduler hands its tasks to a pool, so that the worker is named alike while it writes.
class JAsyncBufferedInputStreamSubmitter::Worker : public JPumpThreadT<QDThread> {
public:
    explicit Worker(std::weak_ptr<JAsyncBufferedInputStreamSubmitter> submitter)
        : JPumpThreadT<QDThread>("JAsyncBufferedInputStreamSubmitter", 3),
          task_(std::make_shared<QDTaskAdapter>(std::make_shared<WriteTask>(std::move(submitter)))) {
        QD_REQUIRE(sem_init(&wakeUps_, 0, 0) == 0);
    }
    ~Worker() override { sem_destroy(&wakeUps_); }

    // Any thread.
    void wake() { QD_REQUIRE(sem_post(&wakeUps_) == 0); }

    QDResult requestStop() override {
        QD_RETURN_IF_ERROR(QDThread::requestStop());
        wake();
        return QDError::eNoError;
    }

protected:
    QDResult run() override {
        markRunning();
        for (;;) {
            while (sem_wait(&wakeUps_) != 0) {
                QD_REQUIRE(errno == EINTR);
            }
            if (isStopRequested()) {
                return QDError::eNoError;
            }
            uint32_t action = QDTask::kGoOn;
            (void)QDTask::execute(task_.get(), this, &action);
        }
    }

private:
    const QDTaskPtr task_;  // the write task, wrapped; never null
    // One post a wake-up. A semaphore rather than a flag under a lock with a condition: a post costs
    // a system call only while the worker sleeps, and the worker wakes without taking a lock that the
    // poster may still hold.
    sem_t wakeUps_;
};

JAsyncBufferedInputStreamSubmitter::JAsyncBufferedInputStreamSubmitter(
    std::weak_ptr<IAsyncStoreWriterListener> listener)
    : listener_(std::move(listener)) {}

JAsyncBufferedInputStreamSubmitter::~JAsyncBufferedInputStreamSubmitter() {
    Worker::end(worker_);
}

QDResult JAsyncBufferedInputStreamSubmitter::initialize(const IAsyncBufferWriterPtr& writer, uint64_t count,
                                                        uint64_t size) {
    QD_CHECK_PARAMETER(writer != nullptr && count != 0 && size != 0);
    QD_CHECK_STATE(worker_ == nullptr);
    writer_ = writer;
    bufferSize_ = size;
    JAsyncBufferList pool;
    try {
        notifyTask_ = std::make_shared<NotifyTask>("JAsyncNotifyTask", weak_from_this());
        for (uint64_t i = 0; i < count; ++i) {
            pool.push_back(std::make_shared<JAsyncBuffer>());
            QD_RETURN_IF_ERROR(pool.back()->allocate(size));
        }
        worker_ = std::make_shared<Worker>(weak_from_this());
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        free_.swap(pool);
        announceBatch_ = (count + 1) / 2;
    }
    QD_RETURN_IF_ERROR(worker_->start());
    return QDError::eNoError;
}

void JAsyncBufferedInputStreamSubmitter::setScheduler(IScheduler* scheduler) {
    scheduler_ = scheduler;
}

void JAsyncBufferedInputStreamSubmitter::start() {
    QD_REQUIRE(scheduler_ != nullptr && notifyTask_ != nullptr);
    active_ = true;
    scheduler_->addTriggeredTask(notifyTask_, notifyTask_->getEvent());
    // Counts written while reporting was off set no event: one run picks them up.
    qdReportResultIfError(QDLogLevel::eError, notifyTask_->getEvent()->set(), QD_LOCATION);
}

void JAsyncBufferedInputStreamSubmitter::stop() {
    active_ = false;
    if (scheduler_ != nullptr && notifyTask_ != nullptr) {
        scheduler_->removeTask(notifyTask_);
    }
}

bool JAsyncBufferedInputStreamSubmitter::acquireBuffer(JAsyncBufferPtr& out) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (free_.empty()) {
        // The owner goes on once it hears of buffers written.
        ownerWaits_ = true;
        return false;
    }
    out = std::move(free_.front());
    free_.pop_front();
    return true;
}

QDResult JAsyncBufferedInputStreamSubmitter::submitBuffer(JAsyncBufferPtr& buffer, Wake wake) {
    QD_CHECK_PARAMETER(buffer != nullptr);
    QD_CHECK_STATE(worker_ != nullptr);
    bool wakeNow = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        submitted_.push_back(std::move(buffer));
        wakeNow = !writing_ && (wake == Wake::kNow || submitted_.size() >= kDeferredWakeBatch);
        writing_ = writing_ || wakeNow;
    }
    buffer.reset();
    if (wakeNow) {
        worker_->wake();
    }
    return QDError::eNoError;
}

void JAsyncBufferedInputStreamSubmitter::wakeWorker() {
    bool wakeNow = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        wakeNow = !writing_ && !submitted_.empty();
        writing_ = writing_ || wakeNow;
    }
    if (wakeNow) {
        worker_->wake();
    }
}

void JAsyncBufferedInputStreamSubmitter::releaseBuffer(JAsyncBufferPtr& buffer) {
    if (buffer == nullptr) {
        return;
    }
    const QDResult allocated = buffer->allocate(bufferSize_);
    if (allocated._isQDResultError()) {
        qdReportResultIfError(QDLogLevel::eError, allocated, "Submitter buffer dropped from the pool",
                              QD_LOCATION);
    } else {
        std::lock_guard<std::mutex> guard(mutex_);
        free_.push_back(std::move(buffer));
    }
    buffer.reset();
}

void JAsyncBufferedInputStreamSubmitter::awaitWritten() {
    bool notify = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ownerWaits_ = true;
        // An idle worker announces nothing more by itself.
        notify = !writing_ && !written_.empty() && !countsAnnounced_;
        countsAnnounced_ = countsAnnounced_ || notify;
    }
    if (notify) {
        qdReportResultIfError(QDLogLevel::eError, notifyTask_->getEvent()->set(), QD_LOCATION);
    }
}

bool JAsyncBufferedInputStreamSubmitter::writeNext(JAsyncBufferPtr& buffer) {
    if (buffer == nullptr) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (submitted_.empty()) {
            writing_ = false;
            return false;
        }
        buffer = std::move(submitted_.front());
        submitted_.pop_front();
    }
    uint64_t count = 0;
    const QDResult wrote = writer_->write(buffer, &count);
    const QDResult emptied = buffer->allocate(bufferSize_);
    bool notify = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (wrote._isQDResultError()) {
            // Reported at every notification from now on.
            if (!writeResult_._isQDResultError()) {
                writeResult_ = QD_ERROR_RETURNED(wrote);
            }
            notify = true;
        } else {
            written_.push_back(count);
            // Counts go to an owner that waits for them in runs: once the queue is written out, or
            // once half the pool waits to be reported; until the owner takes them, later counts ride
            // along. An owner with free buffers needs them only before the list grows long.
            const bool runDone = submitted_.empty() || written_.size() >= announceBatch_;
            notify = !countsAnnounced_ && ((ownerWaits_ && runDone) || written_.size() >= kUnreportedBound);
            countsAnnounced_ = countsAnnounced_ || notify;
        }
        if (!emptied._isQDResultError()) {
            free_.push_back(std::move(buffer));
        }
        buffer.reset();
        if (submitted_.empty()) {
            writing_ = false;
        } else {
            buffer = std::move(submitted_.front());
            submitted_.pop_front();
        }
    }
    qdReportResultIfError(QDLogLevel::eError, emptied, "Submitter buffer dropped from the pool", QD_LOCATION);
    if (notify) {
        // The scheduler is woken once the set is over, not while it still holds the event's waiter list.
        const JSchedulerWakeup::DeferScope wakeAfterSet;
        qdReportResultIfError(QDLogLevel::eError, notifyTask_->getEvent()->set(), QD_LOCATION);
    }
    return buffer != nullptr;
}

void JAsyncBufferedInputStreamSubmitter::deliverNotifications() {
    if (active_) {
        scheduler_->addTriggeredTask(notifyTask_, notifyTask_->getEvent());
    }
    const std::shared_ptr<IAsyncStoreWriterListener> listener = listener_.lock();
    if (listener == nullptr) {
        return;
    }
    QDResult failure;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        failure = writeResult_;
        // Counts written from now on are announced anew; an owner that gets counts waits no more
        // until it says so again.
        countsAnnounced_ = false;
        ownerWaits_ = ownerWaits_ && written_.empty();
        if (!failure._isQDResultError()) {
            reporting_.swap(written_);
        }
    }
    if (failure._isQDResultError()) {
        listener->handleWriteFailed(failure);
        return;
    }
    while (active_ && !reporting_.empty()) {
        const uint64_t count = reporting_.front();
        reporting_.pop_front();
        listener->handleBytesWritten(count);
    }
    if (!reporting_.empty()) {
        // Stopped meanwhile: the rest go first at the next start.
        std::lock_guard<std::mutex> guard(mutex_);
        written_.insert(written_.begin(), reporting_.begin(), reporting_.end());
        reporting_.clear();
    }
}

}  // namespace sockets::jscheduler
