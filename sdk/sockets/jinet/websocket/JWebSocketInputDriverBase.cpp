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
        uint8_t* space = nullptr;
        size_t room = 0;
        if (!_parser->receiveSpace(space, room)) {
            // The parser's end is queued: it was reported when it came.
            QD_CHECK_STATE(_source->hasData());
            continue;
        }
        uint64_t got = 0;
        const QDResult read = _next->read(space, room, &got);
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
        _parser->parseReceived(static_cast<size_t>(got));
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
