#include "sockets/jscheduler/JAsyncBufferFileReader.h"

#include <cstddef>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

namespace {

// Origin of QDFile::seek counting from the first byte.
constexpr uint32_t kSeekFromStart = 0;
// What one read of the file takes in: the pieces of a few buffers, each still checked against the
// modification time before it is handed out, for one system call.
constexpr size_t kReadAheadBytes = 32 * 1024;

}  // namespace

JAsyncBufferFileReader::~JAsyncBufferFileReader() {
    static_cast<void>(close());
}

QDResult JAsyncBufferFileReader::open(const QDString& path) {
    path_ = path;
    QD_RETURN_IF_ERROR(QDFile::getFileTimes(path_, nullptr, nullptr, &modificationTime_));
    QD_RETURN_IF_ERROR(file_.open(path_, QDFile::kAccessRead, QDFile::kOpenExisting, 0));
    const QDResult buffered = file_.setBufferSize(kReadAheadBytes);
    if (buffered._isQDResultError()) {
        static_cast<void>(file_.close());
        return QD_ERROR_RETURNED(buffered);
    }
    open_ = true;
    atEnd_ = false;
    return QDError::eNoError;
}

QDResult JAsyncBufferFileReader::getSize(uint64_t* size) {
    QD_CHECK_PARAMETER(size != nullptr);
    if (!open_) {
        return QDError::eUnexpected;
    }
    QD_RETURN_IF_ERROR(file_.getSize(*size));
    return QDError::eNoError;
}

QDResult JAsyncBufferFileReader::read(const JAsyncBufferPtr& buffer) {
    QD_CHECK_PARAMETER(buffer != nullptr);
    if (!open_) {
        return QDError::eUnexpected;
    }
    if (atEnd_) {
        return QDError::eEnd;
    }
    buffer->setDataLength(0);
    QDFileTime now;
    QD_RETURN_IF_ERROR(QDFile::getFileTimes(path_, nullptr, nullptr, &now));
    if (now != modificationTime_) {
        return QDResult(QDError::eInUse, "File modified while being uploaded", QD_LOCATION);
    }
    size_t count = 0;
    QD_RETURN_IF_ERROR(
        file_.read(buffer->getData(), static_cast<size_t>(buffer->getCapacity()), &atEnd_, &count));
    buffer->setDataLength(count);
    return count == 0 && atEnd_ ? QDError::eEnd : QDError::eNoError;
}

QDResult JAsyncBufferFileReader::rewind() {
    if (!open_) {
        return QDError::eUnexpected;
    }
    QD_RETURN_IF_ERROR(file_.seek(0, kSeekFromStart));
    atEnd_ = false;
    return QDError::eNoError;
}

QDResult JAsyncBufferFileReader::close() {
    // Nothing read can be lost by a failed close of a file opened for reading.
    static_cast<void>(file_.close());
    open_ = false;
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
