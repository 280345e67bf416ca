#include "sockets/jinet/websocket/JWebSocketInputDriverBase.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

JWebSocketInputDriverBase::JWebSocketInputDriverBase(CreateTag, std::shared_ptr<JWebSocketFrameParser> parser,
                                                     IWebSocketInputDataSourcePtr source)
    : _parser(std::move(parser)), _source(std::move(source)) {}

void JWebSocketInputDriverBase::setNext(const jscheduler::JSocketFilterPtr& next) {
    _next = next;
}

void JWebSocketInputDriverBase::shutdownInput() {
    _source->shutdownInput();
}

QDResult JWebSocketInputDriverBase::discardInput() {
    for (;;) {
        const QDResult refilled = refill();
        if (refilled._isQDResultError()) {
            return refilled;
        }
        const QDResult discarded = _source->discardData();
        if (discarded.getCode() != QDError::eTimeout) {
            return discarded;
        }
    }
}

QDResult JWebSocketInputDriverBase::refill() {
    QD_CHECK_STATE(_next != nullptr);
    while (!_source->hasData()) {
        // Sizes within the capacity never fail.
        (void)_readBuffer.setSize(_readBuffer.getCapacity());
        uint64_t got = 0;
        const QDResult read = _next->read(_readBuffer.getData(), _readBuffer.getSize(), &got);
        if (read.getCode() == QDError::eEnd) {
            // The stream ended without the peer's close frame (which would have queued the input's
            // end, so that nothing was read below): queued as the abnormal end, told apart from a
            // clean close.
            _parser->endOfStream();
            if (_source->hasData()) {
                continue;
            }
            return read;
        }
        if (read._isQDResultError()) {
            return read;
        }
        (void)_readBuffer.setSize(static_cast<size_t>(got));
        _parser->parse(_readBuffer);
    }
    return QDError::eNoError;
}

QDResult JWebSocketInputDriverBase::initReadBuffer() {
    QD_RETURN_IF_ERROR(_readBuffer.setCapacity(kReadBufferCapacity));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
