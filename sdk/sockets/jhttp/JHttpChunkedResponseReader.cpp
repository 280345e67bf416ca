/*
 * Decodes a chunked body as a resumable state machine. needSizeLine_, inData_, inTrailers_ and
 * finished_ say which part comes next. On each pass, read runs readSizeLine, readData and
 * readTrailers in that order, until the caller's room is full, the body ends, or a step fails. The
 * flags move only after the line they depend on has been read, so a line read that fails leaves
 * the reader at the same step for the next call. remaining_ drops only by the data bytes actually
 * read.
 */
#include "sockets/jhttp/JHttpChunkedResponseReader.h"

#include <algorithm>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttpChunkSizeLine.h"

namespace sockets::jhttp {

JHttpChunkedResponseReader::JHttpChunkedResponseReader(const jscheduler::JSocketPtr& socket)
    : socket_(socket) {}

QDResult JHttpChunkedResponseReader::read(uint8_t* buffer, uint64_t size, uint64_t* got, bool* done) {
    // got and done are reset first, so every return reports a defined count.
    QD_CHECK_PARAMETER(got != nullptr && done != nullptr);
    *got = 0;
    *done = false;
    // A zero size returns before the buffer check and reads nothing, not even pending trailers.
    if (size == 0) {
        return QDError::eNoError;
    }
    QD_CHECK_PARAMETER(buffer != nullptr);
    // One call can cross several chunks. With 64 bytes of room and two 26-byte chunks, the second
    // size line is read on the next pass.
    for (;;) {
        if (needSizeLine_) {
            QD_RETURN_IF_ERROR(readSizeLine());
        }
        if (inData_) {
            uint64_t placed = 0;
            // Bytes placed are counted even when the step then fails, so an eTimeout can come with
            // data.
            const QDResult result = readData(buffer + *got, size - *got, placed);
            *got += placed;
            if (result._isQDResultError()) {
                return QD_ERROR_RETURNED(result);
            }
        }
        if (inTrailers_) {
            const QDResult result = readTrailers();
            // Data already placed is handed out with eNoError, and the next call resumes reading
            // the trailers.
            if (result.getCode() == QDError::eTimeout && *got > 0) {
                // The data placed so far is handed out first.
                return QDError::eNoError;
            }
            if (result._isQDResultError()) {
                return QD_ERROR_RETURNED(result);
            }
        }
        if (finished_) {
            *done = true;
            return QDError::eNoError;
        }
        // Returns as soon as the room is full, even in the middle of a chunk.
        if (*got >= size) {
            return QDError::eNoError;
        }
    }
}

QDResult JHttpChunkedResponseReader::readSizeLine() {
    size_t length = 0;
    QD_RETURN_IF_ERROR(readLine(length));
    uint32_t chunkSize = 0;
    QD_RETURN_IF_ERROR(JHttpChunkSizeLine::parse(line_, length, chunkSize));
    remaining_ = chunkSize;
    needSizeLine_ = false;
    // A zero size is the last chunk, so the trailer part follows instead of data.
    if (chunkSize == 0) {
        inTrailers_ = true;
        trailers_.discardPending();
    } else {
        inData_ = true;
    }
    return QDError::eNoError;
}

// Reads the line that ends the chunk only once remaining_ is 0. That line must be empty: "helloX"
// leaves "X", of length 1, which is refused. needSizeLine_ is set before the check.
QDResult JHttpChunkedResponseReader::readData(uint8_t* buffer, uint64_t room, uint64_t& got) {
    got = 0;
    if (remaining_ > 0) {
        QD_RETURN_IF_ERROR(socket_->read(buffer, std::min(remaining_, room), &got));
        remaining_ -= got;
        if (remaining_ > 0) {
            return QDError::eNoError;
        }
    }
    size_t length = 0;
    QD_RETURN_IF_ERROR(readLine(length));
    needSizeLine_ = true;
    inData_ = false;
    if (length != 0) {
        return QDResult(QDError::eBadProtocol, "Unexpected data following chunk", QD_LOCATION);
    }
    return QDError::eNoError;
}

// Feeds lines to the collector until it reports the trailer part complete.
QDResult JHttpChunkedResponseReader::readTrailers() {
    for (;;) {
        size_t length = 0;
        QD_RETURN_IF_ERROR(readLine(length));
        bool complete = false;
        // Trailer fields are kept as C strings, so a trailer line is taken up to a NUL.
        QD_RETURN_IF_ERROR(trailers_.addLine(line_, strnlen(line_, length), complete));
        if (complete) {
            inTrailers_ = false;
            finished_ = true;
            return QDError::eNoError;
        }
    }
}

// textLength counts NUL bytes, unlike a C string length, so a line holding only a NUL is not taken
// as empty.
QDResult JHttpChunkedResponseReader::readLine(size_t& length) {
    uint64_t consumed = 0;
    uint64_t textLength = 0;
    QD_RETURN_IF_ERROR(socket_->readLine(reinterpret_cast<uint8_t*>(line_), kLineBufferSize, &consumed,
                                         nullptr, &textLength));
    length = static_cast<size_t>(textLength);
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
