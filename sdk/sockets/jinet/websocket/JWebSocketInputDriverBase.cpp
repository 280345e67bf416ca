/*
 * Drives the frame parser from the layer below for both input drivers. The constructor stores the
 * parser and the data source, and setNext records the layer below, which refill checks before it
 * does anything. refill reads until the data source holds an entry. A payload can go straight into
 * the reader's buffer, or bytes go into the parser's own block. discardInput alternates refill and
 * the source's discardData, and only discardData's eTimeout sends it round again.
 */
#include "sockets/jinet/websocket/JWebSocketInputDriverBase.h"

#include <algorithm>
#include <cstdint>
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
    // Each pass refills first, so discardData has an entry to drop. A refill failure, including
    // the layer below having nothing now, ends the loop as it is.
    for (;;) {
        const QDResult refilled = refill(nullptr, 0);
        if (refilled._isQDResultError()) {
            return refilled;
        }
        const QDResult discarded = _source->discardData();
        if (discarded.getCode() != QDError::eTimeout) {
            return discarded;
        }
    }
}

QDResult JWebSocketInputDriverBase::refill(uint8_t* buffer, uint64_t size) {
    QD_CHECK_STATE(_next != nullptr);
    // Clamps size to size_t, so a 64-bit size fits a narrower platform. A taken of 0, from the
    // null buffer that discardInput passes, turns off receiving in place.
    const auto taken = static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX));
    while (!_source->hasData()) {
        uint8_t* space = nullptr;
        size_t room = 0;
        // When inPlace is true, space and room point into the reader's buffer, and the payload
        // lands where the reader will take it. Otherwise the parser's own block is offered.
        const bool inPlace = taken != 0 && _parser->receivePayloadSpace(buffer, taken, space, room);
        if (!inPlace && !_parser->receiveSpace(space, room)) {
            // The parser's end is queued: it was reported when it came.
            QD_CHECK_STATE(_source->hasData());
            continue;
        }
        uint64_t got = 0;
        // got is counted only when read succeeded.
        QDResult read = _next->read(space, room, &got);
        if (inPlace) {
            uint64_t received = read._isQDResultError() ? 0 : got;
            // Example: room 5000, a first read of 3000 and a second of 2000 give received 5000. A
            // failure stops the loop short, and the parser gets the shorter count.
            while (!read._isQDResultError() && received < room) {
                read = _next->read(space + received, room - received, &got);
                received += read._isQDResultError() ? 0 : got;
            }
            _parser->parsePayloadReceived(buffer, static_cast<size_t>(received));
        }
        if (read.getCode() == QDError::eEnd) {
            // The stream ended without the peer's close frame (which would have queued the input's
            // end, so that nothing was read below): queued as the abnormal end, told apart from a
            // clean close.
            _parser->endOfStream();
            // endOfStream normally queues the abnormal end, so the loop exits with success. If
            // nothing was queued, eEnd is returned as it came.
            if (_source->hasData()) {
                continue;
            }
            return read;
        }
        if (read._isQDResultError()) {
            return read;
        }
        if (!inPlace) {
            // Parsed only after the error checks, so a failed read parses nothing.
            _parser->parseReceived(static_cast<size_t>(got));
        }
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
