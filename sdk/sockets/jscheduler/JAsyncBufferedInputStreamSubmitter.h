// Carries a response body from a scheduler thread to a blocking writer (a download file, the host's
// push-stream writer, the discarding writer): the owner takes a free buffer from a bounded pool,
// fills it with received bytes and submits it; a worker thread writes it and returns it to the
// pool; and the owner hears on its scheduler thread how many bytes were written, which paces its
// reading from the socket (acquireBuffer answers false while all buffers are out).
//
// Hand-offs go in runs: submitted buffers queue up, and the worker is woken only when it is idle
// (an owner that fills buffers in runs may defer the wake-up to the run's second buffer or its end),
// after which it writes the queue out buffer by buffer, giving each buffer back and taking the next
// under one lock. Written buffers are free again at once; their counts are announced (the notify
// task's event set) only when the owner waits for them: once it has found the pool empty or asked
// with awaitWritten, when the worker has written its queue out or half the pool's counts wait; and,
// so that the list stays short, once kUnreportedBound counts wait. An announcement is not repeated
// until the owner has taken the counts, all of them at once. So a busy pump crosses threads once per
// run of buffers, not once per buffer, and an owner that still has free buffers is not woken for
// counts it does not need yet.
//
// Held by shared pointer by its owner; holds the writer, the pool and the worker. The worker's write
// task and the notify task hold it weakly and take it anew for every buffer, so a submitter that goes
// while work is queued is not called back and its queued buffers are not written. The owner's
// operations and the listener's calls happen on the scheduler thread; the worker touches only the
// queue, the pool, the reported counts and the stored failure, under the mutex, which is never held
// while the writer writes or the listener is called.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"

#include "sockets/jscheduler/IAsyncBufferWriter.h"
#include "sockets/jscheduler/IAsyncStoreWriterListener.h"
#include "sockets/jscheduler/JAsyncBuffer.h"
#include "sockets/jscheduler/JTriggeredCallbackTaskT.h"

namespace sockets::jscheduler {

class IScheduler;

class JAsyncBufferedInputStreamSubmitter
    : public std::enable_shared_from_this<JAsyncBufferedInputStreamSubmitter>,
      private QDNoncopyable {
public:
    explicit JAsyncBufferedInputStreamSubmitter(std::weak_ptr<IAsyncStoreWriterListener> listener);
    // Asks the worker to stop; buffers still queued for it are dropped unwritten. Waits for the
    // worker's end, which is prompt: the worker holds the submitter while it writes, so when the last
    // reference goes elsewhere the worker is idle or skipping tasks. When it goes on the worker
    // itself, the worker finishes on its own.
    ~JAsyncBufferedInputStreamSubmitter();

    // Keeps the writer, fills the pool with count buffers of size bytes and starts the worker
    // "JAsyncBufferedInputStreamSubmitter". 2005 for no writer, no buffer or an empty one; 2035 when
    // initialised already; 2004 when memory runs out; a buffer or thread failure is passed up.
    QDResult initialize(const IAsyncBufferWriterPtr& writer, uint64_t count, uint64_t size);
    // The scheduler the notifications run on; not owned, must outlive the submitter's use of it.
    void setScheduler(IScheduler* scheduler);
    // Begins reporting: the notify task joins the scheduler. Needs initialize and setScheduler.
    void start();
    // Ends reporting; the worker keeps writing what was submitted.
    void stop();
    // A free buffer of the pool, empty; false when all are out, and the counts of the buffers that
    // come back are then announced.
    bool acquireBuffer(JAsyncBufferPtr& out);
    // When submitBuffer wakes an idle worker: at once, or once kDeferredWakeBatch buffers wait or
    // wakeWorker is called, so that an owner filling buffers in a run hands them over with fewer
    // wake-ups while the worker still starts before the run ends.
    enum class Wake { kNow, kDeferred };
    // Buffers that wake an idle worker when their wake-up is deferred.
    static constexpr size_t kDeferredWakeBatch = 2;
    // Counts waiting to be reported that are announced whether or not the owner waits for them.
    static constexpr size_t kUnreportedBound = 64;

    // Queues the buffer's payload for the worker, waking it as wake says; the caller's pointer is
    // emptied. 2005 for no buffer; 2035 before initialize.
    QDResult submitBuffer(JAsyncBufferPtr& buffer, Wake wake = Wake::kNow);
    // Wakes the idle worker for the buffers whose wake-up was deferred; nothing when none waits.
    void wakeWorker();
    // Returns a buffer to the pool, emptied; the caller's pointer is emptied.
    void releaseBuffer(JAsyncBufferPtr& buffer);
    // The owner waits for the counts of what it submitted: those written so far are announced now
    // when the worker is idle, otherwise once it has written its queue out or half the pool's counts
    // wait. Holds for the next announcement; an owner still waiting afterwards asks again.
    void awaitWritten();

private:
    class WriteTask;
    class Worker;

    // On the worker: writes buffer (the queue's first when empty), records the count or the first
    // failure, returns the buffer to the pool, takes the next submitted one into buffer and sets the
    // notify task's event when the owner needs to hear of it. False, with buffer empty and the worker
    // marked idle, when the queue is written out.
    bool writeNext(JAsyncBufferPtr& buffer);
    // On the scheduler, from the notify task: re-arms it while active, then reports the failure or
    // each count written since the last run; counts left when reporting stops wait for the next run.
    void deliverNotifications();

    using NotifyTask = JTriggeredCallbackTaskT<JAsyncBufferedInputStreamSubmitter,
                                               &JAsyncBufferedInputStreamSubmitter::deliverNotifications>;
    friend NotifyTask;

    const std::weak_ptr<IAsyncStoreWriterListener> listener_;
    IAsyncBufferWriterPtr writer_;     // null until initialize
    IScheduler* scheduler_ = nullptr;  // not owned; null until setScheduler
    uint64_t bufferSize_ = 0;          // bytes of every pool buffer
    std::mutex mutex_;                 // guards the members up to notifyTask_
    JAsyncBufferList free_;            // the pool
    JAsyncBufferList submitted_;       // waiting for the worker, in submission order
    bool writing_ = false;             // the worker is woken or writing and will empty submitted_
    std::deque<uint64_t> written_;     // counts written by the worker, not yet reported
    bool countsAnnounced_ = false;     // the notify task's event was set for the counts in written_
    bool ownerWaits_ = false;          // the owner found the pool empty or called awaitWritten
    size_t announceBatch_ = 1;         // unreported counts that are announced while the worker is busy
    // 2000 until the writer's first failure, which it keeps.
    QDResult writeResult_{QDError::eNoError};
    std::shared_ptr<NotifyTask> notifyTask_;  // "JAsyncNotifyTask"; made by initialize
    std::shared_ptr<Worker> worker_;          // running from initialize to destruction
    bool active_ = false;                     // between start and stop; scheduler thread only
    // The counts being reported, taken from written_ in one go; scheduler thread only, kept so that
    // its memory serves every run.
    std::deque<uint64_t> reporting_;
};

}  // namespace sockets::jscheduler
