#include "sockets/jinet/websocket/JWebSocketRandomPool.h"

#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"

namespace sockets::jinet {

namespace {

// The pool behind the function; not copyable, so that no byte is handed out twice.
class RandomPool {
public:
    explicit RandomPool(JWebSocketRandomDataFunction source) : _source(std::move(source)) {}
    RandomPool(const RandomPool&) = delete;
    RandomPool& operator=(const RandomPool&) = delete;

    QDResult take(size_t count, QDMemBlock& block) {
        if (count > kWebSocketRandomBatchSize) {
            QD_RETURN_IF_ERROR(_source(count, block));
            return QDError::eNoError;
        }
        if (_batch.getSize() - _next < count) {
            QD_RETURN_IF_ERROR(refill());
        }
        QDMemWriter writer(block);
        QD_RETURN_IF_ERROR(writer.writeBytes(_batch.getData() + _next, count));
        _next += count;
        return QDError::eNoError;
    }

private:
    QDResult refill() {
        QDMemBlock batch;
        QD_RETURN_IF_ERROR(_source(kWebSocketRandomBatchSize, batch));
        QD_CHECK_STATE(batch.getSize() >= kWebSocketRandomBatchSize);
        QD_RETURN_IF_ERROR(_batch.assign(batch.getData(), kWebSocketRandomBatchSize));
        _next = 0;
        return QDError::eNoError;
    }

    JWebSocketRandomDataFunction _source;  // draws a batch
    QDMemBlock _batch;                     // the last batch drawn; empty before the first
    size_t _next = 0;                      // offset of the first byte of _batch not yet handed out
};

}  // namespace

QDResult makeWebSocketRandomPool(JWebSocketRandomDataFunction source, JWebSocketRandomDataFunction& out) {
    std::shared_ptr<RandomPool> pool;
    QD_RETURN_IF_ERROR(makeWebSocketShared(pool, std::move(source)));
    out = [pool](size_t count, QDMemBlock& block) { return pool->take(count, block); };
    return QDError::eNoError;
}

}  // namespace sockets::jinet
