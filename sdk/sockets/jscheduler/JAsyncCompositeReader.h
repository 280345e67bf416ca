// A source reader that delivers several readers one after the other (for example a prepared head
// block followed by a body). Holds its readers by shared pointer and hears their data-available
// calls as their listener; held by shared pointer itself (start hands the readers a weak pointer to
// it). Lives on one scheduler thread.
//
// Every buffer is handed back to, or released to, the reader it came from: a buffer of an earlier
// reader handed back makes that reader the current one again until it has delivered it, after which
// delivery goes on where it was, without starting any reader twice.
//
// While not started (before start, after stop) it starts none of its readers: a read reads them as
// they are, so a caller without a scheduler can read the whole body back on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAsyncSourceReaderListener.h"
#include "sockets/jscheduler/JAsyncReaderBase.h"

namespace sockets::jscheduler {

class JAsyncCompositeReader : public JAsyncReaderBase,
                              public IAsyncSourceReaderListener,
                              public std::enable_shared_from_this<JAsyncCompositeReader> {
public:
    JAsyncCompositeReader() = default;

    // Appends a reader to deliver after the ones added before; 2000.
    QDResult addReader(const IAsyncSourceReaderPtr& reader);
    // Whether no reader was added: reading delivers nothing and starts nothing.
    bool hasNoReaders() const { return readers_.empty(); }

    // The sum over all readers (0 for none); the first failure is passed up.
    QDResult getTotalSize(uint64_t* size) override;
    // Passed to every reader in order; the first failure is passed up.
    QDResult reservePrefix(uint64_t n) override;
    // Starts the first reader, with this reader as its listener; its failure is passed up.
    QDResult start(IScheduler* scheduler, const std::weak_ptr<IAsyncSourceReaderListener>& listener) override;
    // Stops every reader that may be running.
    void stop() override;
    // The current reader's answer; at its end (2014) it is stopped and the next one read, started the
    // first time while this reader is started. 2014 after the last reader.
    QDResult read(JAsyncBufferPtr& out) override;
    // To the reader the buffer came from (the current one for a buffer it does not know); the caller's
    // pointer is emptied.
    void unreadBuffer(JAsyncBufferPtr& buffer) override;
    void releaseBuffer(JAsyncBufferPtr& buffer) override;
    // Rewinds every reader in order (the first failure is passed up); the first reader is current.
    QDResult rewind() override;

    // From a reader: passed on to this reader's listener while it lives.
    void handleDataAvailable() override;

private:
    // A buffer delivered and not yet handed back or released, and the reader it came from.
    struct Lent {
        std::weak_ptr<JAsyncBuffer> buffer;  // expires when its holder drops it without returning it
        size_t reader;                       // index in readers_
    };

    QDResult startReader(size_t index);
    // The reader a delivered buffer came from, forgetting the loan; the current reader for a buffer
    // not known.
    size_t takeLender(const JAsyncBufferPtr& buffer);

    std::vector<IAsyncSourceReaderPtr> readers_;          // delivered in this order
    size_t current_ = 0;                                  // index in readers_; readers_.size() at the end
    size_t started_ = 0;                                  // readers_[0, started_) were started since start
    std::weak_ptr<IAsyncSourceReaderListener> listener_;  // the consumer
    IScheduler* scheduler_ = nullptr;                     // from start; not owned
    bool active_ = false;                                 // between start and stop
    std::vector<Lent> lent_;                              // in delivery order
};

}  // namespace sockets::jscheduler
