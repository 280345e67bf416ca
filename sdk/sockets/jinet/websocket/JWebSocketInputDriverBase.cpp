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

QDResult JWebSocketInputDriverBase::refill() {
    QD_CHECK_STATE(_next != nullptr);
    while (!_source->hasData()) {
        // Sizes within the capacity never fail.
        (void)_readBuffer.setSize(_readBuffer.getCapacity());
        uint64_t got = 0;
        const QDResult read = _next->read(_readBuffer.getData(), _readBuffer.getSize(), &got);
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
