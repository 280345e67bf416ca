#include "sockets/jscheduler/JAsyncBufferFileWriter.h"

#include <cstddef>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace sockets::jscheduler {

JAsyncBufferFileWriter::~JAsyncBufferFileWriter() {
    // Every write was flushed already, so a failing close loses nothing a write did not report.
    qdReportResultIfError(QDLogLevel::eWarning, file_.close(), QD_LOCATION);
    if (bytesWritten_ == 0 && path_.getLength() != 0) {
        qdReportResultIfError(QDLogLevel::eWarning, QDFile::remove(path_), QD_LOCATION);
    }
}

QDResult JAsyncBufferFileWriter::open(const QDString& path) {
    QD_RETURN_IF_ERROR(file_.open(path, QDFile::kAccessWrite, QDFile::kCreateAlways, QDFile::kFlagAutoFlush));
    path_ = path;
    return QDError::eNoError;
}

QDResult JAsyncBufferFileWriter::write(const JAsyncBufferPtr& buffer, uint64_t* written) {
    QD_CHECK_PARAMETER(buffer != nullptr && written != nullptr);
    *written = 0;
    // A prefix written in front of the payload goes out with it, as consume counts it.
    buffer->commitPrefix();
    size_t count = 0;
    const QDResult wrote =
        file_.write(buffer->getData(), static_cast<size_t>(buffer->getDataLength()), &count);
    *written = count;
    QD_RETURN_IF_ERROR(buffer->consume(count));
    QD_RETURN_IF_ERROR(wrote);
    if (buffer->getDataLength() != 0) {
        return QDResult(QDError::eDiskFull, "File write failed to write entire chunk", QD_LOCATION);
    }
    bytesWritten_ += count;
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
