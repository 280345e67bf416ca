/*
 * Writes a download to a hidden temporary file created beside the destination, then puts it in
 * place with a rename. open picks a random ".<name>.<suffix>" name and creates the file new,
 * retrying when the name is taken. write sends each buffer's payload, prefix included, and
 * consumes what went out. commit closes the file and renames it over the destination; discard,
 * also run by the destructor, closes and removes an uncommitted temporary file. A mutex serializes
 * these calls, and tempPath_ being non-empty marks a temporary file as open.
 */
#include "sockets/jscheduler/JAsyncBufferFileWriter.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"

namespace sockets::jscheduler {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;

// A hidden name beside path: ".<name>.<suffix>" in path's folder.
std::string temporaryBeside(const std::string& path, std::mt19937& random) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = folder + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    // sizeof counts the terminating NUL, so indexes 0 to sizeof - 2 cover exactly the 62 letters.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
    for (size_t i = 0; i < kSuffixLength; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

}  // namespace

JAsyncBufferFileWriter::~JAsyncBufferFileWriter() {
    discard();
}

QDResult JAsyncBufferFileWriter::open(const QDString& path) {
    QDMutexLock lock(mutex_);
    // commit clears tempPath_ but not path_, so this check also refuses a second open after a
    // commit.
    QD_CHECK_STATE(tempPath_.getLength() == 0 && path_.getLength() == 0);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QDString candidate(temporaryBeside(path.c_str(), random).c_str());
        // Created anew ("x"): never a file or link someone placed there, and the mode of "w".
        const QDResult opened =
            file_.open(candidate, QDFile::kAccessWrite, QDFile::kCreateNew, QDFile::kFlagAutoFlush);
        // Only a name that is already taken leads to another try; any other failure is returned at
        // once.
        if (opened.getCode() == QDError::eExists) {
            continue;
        }
        QD_RETURN_IF_ERROR(opened);
        tempPath_ = candidate;
        path_ = path;
        return QDError::eNoError;
    }
    // Every attempt met an existing name.
    return QD_ERROR_OCCURRED(QDError::eExists);
}

QDResult JAsyncBufferFileWriter::write(const JAsyncBufferPtr& buffer, uint64_t* written) {
    QD_CHECK_PARAMETER(buffer != nullptr && written != nullptr);
    *written = 0;
    QDMutexLock lock(mutex_);
    QD_CHECK_STATE(tempPath_.getLength() != 0);
    // A prefix written in front of the payload goes out with it, as consume counts it.
    buffer->commitPrefix();
    size_t count = 0;
    const QDResult wrote =
        file_.write(buffer->getData(), static_cast<size_t>(buffer->getDataLength()), &count);
    *written = count;
    // The bytes that went out are removed even when the write failed, so a retry never sends them
    // twice.
    QD_RETURN_IF_ERROR(buffer->consume(count));
    QD_RETURN_IF_ERROR(wrote);
    if (buffer->getDataLength() != 0) {
        // A short write that reported no error is still treated as a failure.
        return QDResult(QDError::eDiskFull, "File write failed to write entire chunk", QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult JAsyncBufferFileWriter::commit() {
    QDMutexLock lock(mutex_);
    QD_CHECK_STATE(tempPath_.getLength() != 0);
    // Closing first makes sure the buffered bytes reach the file before the rename makes it
    // visible.
    QD_RETURN_IF_ERROR(file_.close());
    // Replaces the destination in one step: a reader sees the old file or the whole new one.
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        // tempPath_ stays set on failure, so a later discard still removes the temporary file.
        return QD_ERROR_RETURNED(qdResultFromErrno("rename()", errno));
    }
    tempPath_ = QDString();
    return QDError::eNoError;
}

void JAsyncBufferFileWriter::discard() {
    QDMutexLock lock(mutex_);
    if (tempPath_.getLength() == 0) {
        return;
    }
    // Failures here are logged as warnings and not returned, because discard also runs from the
    // destructor.
    qdReportResultIfError(QDLogLevel::eWarning, file_.close(), QD_LOCATION);
    qdReportResultIfError(QDLogLevel::eWarning, QDFile::remove(tempPath_), QD_LOCATION);
    tempPath_ = QDString();
}

}  // namespace sockets::jscheduler
