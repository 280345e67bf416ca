#include "sockets/jscheduler/JAsyncBufferedInputStreamSubmitter.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDWorkerThread.h"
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
        for (;;) {
            const auto submitter = submitter_.lock();
            if (submitter == nullptr || !submitter->writeNext()) {
                return QDError::eNoError;
            }
        }
    }

private:
    const std::weak_ptr<JAsyncBufferedInputStreamSubmitter> submitter_;
};

class JAsyncBufferedInputStreamSubmitter::Worker : public JPumpThreadT<QDWorkerThread> {
public:
    Worker() : JPumpThreadT<QDWorkerThread>("JAsyncBufferedInputStreamSubmitter", 3) {}

protected:
    QDResult run() override {
        markRunning();
        return QDWorkerThread::run();
    }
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
        worker_ = std::make_shared<Worker>();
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
        return false;
    }
    out = std::move(free_.front());
    free_.pop_front();
    return true;
}

QDResult JAsyncBufferedInputStreamSubmitter::submitBuffer(JAsyncBufferPtr& buffer) {
    QD_CHECK_PARAMETER(buffer != nullptr);
    QD_CHECK_STATE(worker_ != nullptr);
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        submitted_.push_back(std::move(buffer));
        post = !writing_;
        writing_ = true;
    }
    buffer.reset();
    if (post) {
        QD_RETURN_IF_ERROR(postWrites());
    }
    return QDError::eNoError;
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

QDResult JAsyncBufferedInputStreamSubmitter::postWrites() {
    QDResult posted;
    try {
        posted =
            worker_->post(std::make_shared<QDTaskAdapter>(std::make_shared<WriteTask>(weak_from_this())));
    } catch (const std::bad_alloc&) {
        posted = QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    if (posted._isQDResultError()) {
        // Nobody will write the queue: its buffers go back, or the owner would wait for them for ever.
        std::lock_guard<std::mutex> guard(mutex_);
        writing_ = false;
        while (!submitted_.empty()) {
            submitted_.front()->clear();
            free_.push_back(std::move(submitted_.front()));
            submitted_.pop_front();
        }
        return QD_ERROR_RETURNED(posted);
    }
    return QDError::eNoError;
}

bool JAsyncBufferedInputStreamSubmitter::writeNext() {
    JAsyncBufferPtr buffer;
    {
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
            // Counts go to the owner in runs: once the queue is written out, or once half the pool
            // waits to be reported; until the owner takes them, later counts ride along.
            notify = !countsAnnounced_ && (submitted_.empty() || written_.size() >= announceBatch_);
            countsAnnounced_ = countsAnnounced_ || notify;
        }
        if (!emptied._isQDResultError()) {
            free_.push_back(std::move(buffer));
        }
    }
    qdReportResultIfError(QDLogLevel::eError, emptied, "Submitter buffer dropped from the pool", QD_LOCATION);
    if (notify) {
        // The scheduler is woken once the set is over, not while it still holds the event's waiter list.
        const JSchedulerWakeup::DeferScope wakeAfterSet;
        qdReportResultIfError(QDLogLevel::eError, notifyTask_->getEvent()->set(), QD_LOCATION);
    }
    return true;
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
        // Counts written from now on are announced anew unless this run still takes them.
        countsAnnounced_ = false;
    }
    if (failure._isQDResultError()) {
        listener->handleWriteFailed(failure);
        return;
    }
    while (active_) {
        uint64_t count = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (written_.empty()) {
                return;
            }
            count = written_.front();
            written_.pop_front();
        }
        listener->handleBytesWritten(count);
    }
}

}  // namespace sockets::jscheduler
