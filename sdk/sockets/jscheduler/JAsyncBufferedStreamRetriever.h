// A source reader fed from a blocking buffer reader (an upload file, or the HTTP session layer's
// wrapper around the host's body reader) by its own thread "StreamRetriever": the thread reads into
// the free buffers of a bounded pool, the scheduler side reads the filled ones and gives them back,
// and a triggered task tells the listener on the scheduler thread when data came after a read
// answered 2024. It also holds the stream to the size the stream announced: a buffer that would pass
// that size is never delivered (its bytes would go on the wire past Content-Length), and the reads
// then fail with 2033; an end before it fails them with 2013. Threads are woken only when they wait:
// the reading thread when it found no free buffer, once half the pool is free again or the reader has
// no filled buffer left; the listener when a read answered 2024. A busy pump crosses threads once per
// run of buffers, not once per buffer.
//
// While not started (before start, after stop) a read pulls the stream itself, on the caller's
// thread: a caller reading a body back through the upload's body reader reads it without a
// scheduler, from the one position that a send shares.
//
// Held by shared pointer; owns the stream (closed when the retriever goes), the pool and the thread.
// The thread and the notify task hold the retriever weakly. The IAsyncSourceReader operations and the
// listener's calls happen on the scheduler thread while started, on the caller's thread otherwise;
// the thread touches only the pool lists, the counts and the stored results, under the mutex, which
// is never held while the stream is read or the listener is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"

#include "sockets/jscheduler/IAsyncBufferReader.h"
#include "sockets/jscheduler/IAsyncSourceReaderListener.h"
#include "sockets/jscheduler/JAsyncBuffer.h"
#include "sockets/jscheduler/JAsyncReaderBase.h"
#include "sockets/jscheduler/JTriggeredCallbackTaskT.h"

namespace sockets::jscheduler {

class JAsyncBufferedStreamRetriever : public JAsyncReaderBase,
                                      public std::enable_shared_from_this<JAsyncBufferedStreamRetriever>,
                                      private QDNoncopyable {
public:
    JAsyncBufferedStreamRetriever() = default;
    // Ends the thread, then closes the stream. Waits for the thread's end, which is prompt: the
    // thread holds the retriever while it reads the stream, so when the last reference goes
    // elsewhere the thread is only waiting to be woken. When it goes on the thread itself, the
    // thread finishes on its own.
    ~JAsyncBufferedStreamRetriever() override;

    // Keeps the stream, asks it for its size (a failure only leaves the size unknown, and the end of
    // the stream unchecked) and fills the pool with count buffers of size bytes. 2005 for no stream,
    // no buffer or an empty one; 2004 when memory runs out; a buffer failure is passed up.
    QDResult initialize(const IAsyncBufferReaderPtr& stream, uint32_t count, uint64_t size);

    // The size the stream announced, with the result of asking it (2007 before initialize).
    QDResult getTotalSize(uint64_t* size) override;
    // 2035 "Reader already active" while started; 2033 "Attempted to reserve prefix larger than the
    // buffer size" unless the whole room stays below the buffer size.
    QDResult reservePrefix(uint64_t n) override;
    // Clears an earlier end or failure and starts a new thread (after the earlier one has ended),
    // which reads on from where the stream is. 2035 before initialize; 2004 when memory runs out; 2024
    // when the earlier thread is still inside a read of the stream after kStopTimeoutMs (no thread is
    // started; a later start or rewind waits for it again); a thread failure is passed up.
    QDResult start(IScheduler* scheduler, const std::weak_ptr<IAsyncSourceReaderListener>& listener) override;
    // No more notifications; the thread is asked to stop, not waited for.
    void stop() override;
    // The next filled buffer; else 2014 once the stream has ended, the stream's failure, or 2024
    // (the listener hears of the next buffer, end or failure). Not started, it first waits for the
    // thread of an earlier start to end (2024 after kStopTimeoutMs, as rewind) and reads the stream
    // on the caller's thread until a buffer is filled or the stream ends or fails; 2024 then only
    // when the caller holds every buffer of the pool.
    QDResult read(JAsyncBufferPtr& out) override;
    // Delivers the buffer as it is now again, in stream order before the ones not yet read.
    void unreadBuffer(JAsyncBufferPtr& buffer) override;
    // Returns the buffer to the pool, waking the thread when it waits for one.
    void releaseBuffer(JAsyncBufferPtr& buffer) override;
    // Waits for the thread's end (a read of the stream in progress included), puts the filled buffers
    // back into the pool and rewinds the stream, whose failure is passed up; an earlier end or failure
    // no longer holds, so that the stream can be read again without a start. 2035 before initialize;
    // 2024 when the thread is still inside a read after kStopTimeoutMs, nothing else then changed.
    QDResult rewind() override;

    // How long rewind and start wait, on the scheduler thread, for a read of the stream in progress.
    static constexpr uint32_t kStopTimeoutMs = 5000;

private:
    class RetrieverThread;
    friend class JAsyncBufferedStreamRetrieverTestPeer;

    // What pull did.
    enum class Pull {
        kRead,      // read the stream into one buffer (maybe nothing) and filed it; more may follow
        kNoBuffer,  // every buffer is filled or out with the reader
        kDone,      // the stream has ended or failed: nothing more to read
    };

    // On the thread: reads the stream into free buffers until none is left (true: wait for a
    // release), the stream has ended or failed, or the thread was asked to stop (false: it ends).
    bool fill(RetrieverThread& thread);
    // Reads the stream into one free buffer and files it, the mutex let go during the read.
    Pull pull();
    // Not started, on the caller's thread: pulls until a buffer is filled or pulling stops, then
    // answers as a started read does.
    QDResult readHere(JAsyncBufferPtr& out);
    // The started read: the next filled buffer, the end, the failure or 2024; wakes the thread when
    // that is due.
    QDResult takeNext(JAsyncBufferPtr& out);
    // takeNext's answer, under the mutex.
    QDResult takeFirstFilled(JAsyncBufferPtr& out);
    // Under the mutex: whether the starved thread is to be woken now; it then no longer counts as
    // starved.
    bool takeWakeDue();
    // Wakes the thread when wake is true and there is a thread.
    void wakeThreadIf(bool wake);
    // Files one buffer the stream has filled, under the mutex; false when the stream has ended or
    // failed. notify: whether a waiting reader must hear of it.
    bool takeFilled(const JAsyncBufferPtr& buffer, const QDResult& read, bool& notify);
    // On the scheduler, from the notify task: re-arms it while active, then tells a waiting listener.
    void deliverNotification();
    QDResult startThread();
    // Ends the thread, waiting at most timeoutMs: 2024 when it is still running then.
    QDResult stopThread(uint32_t timeoutMs);

    using NotifyTask = JTriggeredCallbackTaskT<JAsyncBufferedStreamRetriever,
                                               &JAsyncBufferedStreamRetriever::deliverNotification>;
    friend NotifyTask;

    IAsyncBufferReaderPtr stream_;  // null until initialize
    // All below up to thread_ are guarded by mutex_ except where a line says otherwise.
    std::mutex mutex_;
    uint64_t totalSize_ = 0;  // bytes the stream announced; valid when sizeResult_ is a success
    uint64_t delivered_ = 0;  // bytes the stream gave since the last rewind, a refused buffer's included
    QDResult sizeResult_{QDError::eNotInitialized};  // of asking the stream for its size
    uint64_t bufferSize_ = 0;                        // bytes of every pool buffer
    uint64_t prefixReserve_ = 0;                     // prefix room in every buffer, below bufferSize_
    JAsyncBufferList free_;                          // empty pool buffers
    JAsyncBufferList filled_;                        // waiting to be read, in stream order
    QDResult streamResult_{QDError::eNoError};       // 2000, or the stream's first failure
    bool waiting_ = false;                           // a read answered 2024 since the last delivery
    bool ended_ = false;                             // the stream has ended
    bool starved_ = false;  // the thread found no free buffer and waits for a release to wake it
    size_t wakeBatch_ = 1;  // free buffers that wake a starved thread: half the pool, rounded up
    // The thread that calls the IAsyncSourceReader operations only.
    std::weak_ptr<IAsyncSourceReaderListener> listener_;
    IScheduler* scheduler_ = nullptr;          // from start; not owned
    bool active_ = false;                      // between start and stop
    std::shared_ptr<NotifyTask> notifyTask_;   // "JAsyncNotifyTask"; made by initialize
    std::shared_ptr<RetrieverThread> thread_;  // from start until the next start, rewind or the end
    uint32_t stopTimeoutMs_ = kStopTimeoutMs;  // milliseconds; tests shorten it
};

}  // namespace sockets::jscheduler
