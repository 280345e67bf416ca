/*
 * Collects chunk trailer fields line by line. A field line becomes the pending name and value, and
 * a line starting with whitespace continues the pending value after a CRLF. A pending field moves
 * into trailers_ when the next field line arrives, or when the empty line that ends the trailers
 * arrives. account keeps a running byte total against kMaxBytes, and the number of fields is
 * capped at kMaxFields.
 */
#include "sockets/jhttp/JHttpTrailerCollector.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

namespace {

// A line that starts with one of these continues the field before it.
bool isTrailerWhiteSpace(char c) {
    // The c != 0 test is needed because strchr also matches the terminating NUL, which would treat
    // a NUL byte as whitespace.
    return c != 0 && std::strchr(" \t\r\n\v\f", c) != nullptr;
}

}  // namespace

void JHttpTrailerCollector::discardPending() {
    pendingName_.setEmpty();
    pendingValue_.setEmpty();
}

QDResult JHttpTrailerCollector::addLine(const char* line, size_t length, bool& complete) {
    complete = false;
    // The empty line ends the trailers; the pending field is flushed first.
    if (length == 0) {
        flush();
        complete = true;
        return QDError::eNoError;
    }
    if (isTrailerWhiteSpace(line[0])) {
        // A continuation line with no pending field, such as the first line, is a format error.
        if (pendingName_.getLength() == 0) {
            return QDResult(QDError::eBadFormat, "Unexpected continuation header", QD_LOCATION);
        }
        // The 2 counts the CRLF inserted between the parts.
        QD_RETURN_IF_ERROR(account(length + 2));
        QD_RETURN_IF_ERROR(pendingValue_.append("\r\n"));
        QD_RETURN_IF_ERROR(pendingValue_.append(line, length));
        return QDError::eNoError;
    }
    flush();
    size_t nameStart = 0;
    // Leading colons are skipped; for example, "::a: b" gives the name "a". A line made only of
    // colons is rejected.
    while (nameStart < length && line[nameStart] == ':') {
        ++nameStart;
    }
    if (nameStart == length) {
        return QDResult(QDError::eBadFormat, "Invalid trailer header", QD_LOCATION);
    }
    // Counts completed fields only, after the previous field was flushed. Once kMaxFields are
    // stored, the next field line fails.
    if (trailers_.size() >= kMaxFields) {
        return QDResult(QDError::eTooMany, "Too many chunk trailers", QD_LOCATION);
    }
    size_t nameEnd = nameStart;
    while (nameEnd < length && line[nameEnd] != ':') {
        ++nameEnd;
    }
    // Without a colon the whole rest of the line is the name and the value is empty.
    size_t valueStart = length;
    if (nameEnd < length) {
        valueStart = nameEnd + 1;
        // Only leading spaces and tabs are stripped; trailing ones stay in the value.
        while (valueStart < length && (line[valueStart] == ' ' || line[valueStart] == '\t')) {
            ++valueStart;
        }
    }
    // Counts the name and value bytes only. For example, "X: ab" (length 5) counts 1 for the name
    // plus 2 for the value, so 3.
    QD_RETURN_IF_ERROR(account(nameEnd - nameStart + length - valueStart));
    QD_RETURN_IF_ERROR(pendingName_.assign(line + nameStart, nameEnd - nameStart));
    QD_RETURN_IF_ERROR(pendingValue_.assign(line + valueStart, length - valueStart));
    return QDError::eNoError;
}

void JHttpTrailerCollector::flush() {
    // An empty name is never stored.
    if (pendingName_.getLength() != 0) {
        trailers_.push_back(JHttpHeader{pendingName_, pendingValue_});
    }
    discardPending();
}

QDResult JHttpTrailerCollector::account(size_t bytes) {
    // Compares against the remaining allowance, so the sum cannot overflow. bytes_ never exceeds
    // kMaxBytes, because it grows only through this check.
    if (bytes > kMaxBytes - bytes_) {
        return QDResult(QDError::eTooMany, "Chunk trailers too big", QD_LOCATION);
    }
    bytes_ += bytes;
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
