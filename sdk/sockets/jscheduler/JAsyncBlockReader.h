// A source reader over one memory block: a copy of the block, or bytes written straight into the
// reader's own block, delivered in pieces of at most the piece size (prefix room included). Its data is
// always ready, so it never answers 2024 and never calls its listener. Owns its copy and the buffers handed
// back to it; lives on one scheduler thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jscheduler/IAsyncSourceReaderListener.h"
#include "sockets/jscheduler/JAsyncReaderBase.h"

namespace sockets::jscheduler {

class JAsyncBlockReader : public JAsyncReaderBase {
public:
    JAsyncBlockReader() = default;

    // Copies the block's bytes and its secure flag and starts at its first byte. 2005 for a piece
    // size of 0; a failed copy is passed up.
    QDResult initialize(const QDMemBlock& source, uint64_t pieceSize);
    // Starts at the first byte of what write (a callable taking QDMemBlock& and answering a
    // QDResult) leaves in the reader's own block, which it finds holding the bytes of the last
    // initialize: the bytes are written once, where they are delivered from, and a block that keeps
    // its size keeps its memory. Its secure flag goes to every buffer. 2005 for a piece size of 0;
    // a failed write is passed up.
    template <class Write>
    QDResult initializeInPlace(uint64_t pieceSize, const Write& write) {
        QD_CHECK_PARAMETER(pieceSize != 0);
        QD_RETURN_IF_ERROR(write(source_));
        secure_ = source_.isSecure();
        pieceSize_ = pieceSize;
        restart();
        return QDError::eNoError;
    }

    // The size of the block; 2000.
    QDResult getTotalSize(uint64_t* size) override;
    // 2035 "Reader already active" while started; 2033 "Attempted to reserve prefix larger than the
    // buffer size" unless the whole room stays below the piece size.
    QDResult reservePrefix(uint64_t n) override;
    // Starts again at the first byte; buffers handed back are forgotten.
    QDResult start(IScheduler* scheduler, const std::weak_ptr<IAsyncSourceReaderListener>& listener) override;
    void stop() override;
    // A buffer handed back first, else a buffer with the prefix room and the next bytes: the one
    // released last when there is one, a new one otherwise. 2014 at the end; 2004 when no buffer can
    // be had.
    QDResult read(JAsyncBufferPtr& out) override;
    // Keeps the buffer as it is now and delivers it again before anything new.
    void unreadBuffer(JAsyncBufferPtr& buffer) override;
    // Keeps the buffer for the next piece when nobody else holds it, so that a body sent piece by
    // piece reuses one buffer instead of allocating one per piece; the caller's pointer is emptied.
    void releaseBuffer(JAsyncBufferPtr& buffer) override;
    // Starts again at the first byte; buffers handed back are forgotten.
    QDResult rewind() override;

private:
    // Drops everything delivered: the next read starts at the first byte.
    void restart();

    QDMemBlock source_;           // the bytes to deliver; secure like the block it copies
    bool secure_ = false;         // the source block's flag, given to every buffer
    uint64_t pieceSize_ = 0;      // bytes of the largest buffer, prefix room included
    uint64_t position_ = 0;       // offset in source_ of the next byte not yet delivered
    uint64_t prefixReserve_ = 0;  // prefix room in every buffer, below pieceSize_
    std::weak_ptr<IAsyncSourceReaderListener> listener_;  // kept, never called: data is always ready
    IScheduler* scheduler_ = nullptr;                     // set while started; not owned
    // Handed back, in source order; delivered before new bytes. A vector, which unlike a deque
    // allocates nothing while empty: a reader is made for every request and rarely gets one back.
    std::vector<JAsyncBufferPtr> givenBack_;
    JAsyncBufferPtr spare_;  // released and held by nobody else; filled by the next read; may be null
};

}  // namespace sockets::jscheduler
