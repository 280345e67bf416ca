#include "endpoint/sdk/api/log/LogCoordinator.h"

#include <new>
#include <vector>

#include "endpoint/sdk/api/log/LogFolder.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDEmptyDeleter.h"
#include "qdrt/threads/QDWorkerThread.h"
#include "sockets/jscheduler/JPumpThreadT.h"

namespace endpoint::sdk::api::log {

namespace {

// How long terminate waits for the records queued so far: 10 s.
constexpr uint32_t kFlushTimeoutMs = 10000;
// The logger's replay modes: replay the buffered records and keep them, or replay and drop them.
constexpr int32_t kReplayAndKeep = 1;
constexpr int32_t kReplayAndDrop = 2;

// What a process that logs beside the shared file says first after the banner, naming its own file. This
// record is what marks such a file as one to take over or remove: "<shared stem>-<digits>.log" is also
// the shared file of a program whose name is this one's with "-<digits>" added.
QDResult besideNote(const QDString& shared, const QDString& own, QDString& note) {
    QD_RETURN_IF_ERROR(note.format("Log file \"%s\" is in use by another process: logging to \"%s\"",
                                   shared.c_str(), own.c_str()));
    return QDError::eNoError;
}

}  // namespace

// The "LogCoordinator" thread. A listener that stops the library runs terminate on this very thread,
// which cannot wait for itself: it then owns itself until its current record is done.
class LogCoordinator::Worker : public sockets::jscheduler::JPumpThreadT<QDWorkerThread> {
public:
    Worker() : JPumpThreadT<QDWorkerThread>("LogCoordinator", 3) {}

protected:
    QDResult run() override {
        markRunning();
        return QDWorkerThread::run();
    }
};

LogCoordinator::~LogCoordinator() {
    terminate();
}

QDResult LogCoordinator::initialize(const vantor::RuntimeConfig& config) {
    if (!config.enableLogging) {
        return QDError::eNoError;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    try {
        worker_ = std::make_shared<Worker>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    qdReportResultIfError(QDLogLevel::eWarning, worker_->start(), QD_LOCATION);
    QDLogger::setDebugEnabled(config.verboseLogging);
    // Copied out: the configuration is packed, so its member cannot be bound to a reference.
    vantor::logging::ILogEventListener* const listener = config.logListener;
    if (listener != nullptr) {
        qdReportResultIfError(QDLogLevel::eError, _setLogEventListener(listener), QD_LOCATION);
    }
    qdReportResultIfError(QDLogLevel::eError, _openLogFile(), "No log file", QD_LOCATION);
    return QDError::eNoError;
}

void LogCoordinator::terminate() {
    std::lock_guard<std::mutex> guard(mutex_);
    _removeLogEventListener();
    _closeLogFile();
    if (worker_ == nullptr) {
        return;
    }
    // The listener's calls queued so far, when there was no file to wait for.
    _flushWorker();
    Worker::end(worker_);
}

void LogCoordinator::forgetListener() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (listenerDispatcher_ != nullptr) {
        listenerDispatcher_->dropQueuedRecords();
    }
    _removeLogEventListener();
}

QDResult LogCoordinator::_setLogEventListener(vantor::logging::ILogEventListener* listener) {
    try {
        listenerDispatcher_ = std::make_shared<LogEventListenerDispatcher>(
            worker_, std::shared_ptr<vantor::logging::ILogEventListener>(listener, QDEmptyDeleter()));
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    qdReportResultIfError(QDLogLevel::eWarning, QDLogger::setListener(listenerDispatcher_, kReplayAndKeep),
                          QD_LOCATION);
    return QDError::eNoError;
}

QDResult LogCoordinator::_openLogFile() {
    std::shared_ptr<QDLogFile> file;
    try {
        file = std::make_shared<QDLogFile>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    QDString folder;
    QD_RETURN_IF_ERROR(LogFolder::prepare(folder));
    QDString shared;
    QD_RETURN_IF_ERROR(LogFolder::getFilePath(folder, shared));
    QDString path = shared;
    QDString note;  // empty while this process logs to the shared file
    QDLogFile::Creation created = file->create(shared.c_str());
    if (created == QDLogFile::Creation::eInUse) {
        // Another live process logs there (a second copy of this program, say): emptying the file would
        // lose its records and its writes would land past our end, so this process logs beside it, into
        // a file that its note names; an earlier file of the same name is taken over only when it is one
        // of those.
        QD_RETURN_IF_ERROR(LogFolder::getProcessFilePath(folder, path));
        QD_RETURN_IF_ERROR(besideNote(shared, path, note));
        created = file->create(path.c_str(), note.c_str());
    }
    if (created == QDLogFile::Creation::eForeign) {
        return QDResult(QDError::eExists, "\"%s\" holds the records of another program at %s", path.c_str(),
                        QD_LOCATION_TEXT);
    }
    if (created != QDLogFile::Creation::eCreated && created != QDLogFile::Creation::eUnlocked) {
        return QDResult(QDError::eIOError, "Failed to create log file \"%s\" at %s", path.c_str(),
                        QD_LOCATION_TEXT);
    }
    try {
        fileDispatcher_ = std::make_shared<LogFileDispatcher>(worker_, file);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    qdReportResultIfError(QDLogLevel::eWarning, QDLogger::setTarget(fileDispatcher_, kReplayAndDrop),
                          QD_LOCATION);
    // The replay stops the buffering only when it had records to replay; an empty buffer would otherwise
    // keep this run's first records and hand them to the next run's file.
    QDLogger::clearBuffer();
    QDLogger::writeFileBanner(fileDispatcher_);
    if (note.isEmpty() == QDStatus::eNo) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s", note.c_str());
    }
    if (created == QDLogFile::Creation::eUnlocked) {
        // Without locks a live process's file cannot be told from an ended one's, so none is removed.
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "Log file \"%s\" could not be locked: another process may empty it or write into it",
                      path.c_str());
        return QDError::eNoError;
    }
    // The logs of earlier runs that logged beside the shared file go at this start, as the shared file's
    // earlier run does, rather than only when two processes log at once again.
    _removeEndedProcessFiles(folder, shared);
    return QDError::eNoError;
}

void LogCoordinator::_removeEndedProcessFiles(const QDString& folder, const QDString& shared) {
    std::vector<QDString> paths;
    qdReportResultIfError(QDLogLevel::eWarning, LogFolder::findProcessFiles(folder, paths), QD_LOCATION);
    for (const QDString& path : paths) {
        QDString note;
        QDResult removed = besideNote(shared, path, note);
        if (!removed._isQDResultError()) {
            removed = QDLogFile::removeUnused(path.c_str(), note.c_str());
        }
        // A live process's file, one that another process removed first, and one without its note
        // (another program's shared file, or the file of a process that ended before writing it) are no
        // failures.
        if (removed._isQDResultError() && removed.getCode() != QDError::eInUse &&
            removed.getCode() != QDError::eNotFound && removed.getCode() != QDError::eBadFormat) {
            qdLogResult(QDLogLevel::eWarning, nullptr, removed,
                        "Log file \"%s\" of another process could not be removed", path.c_str());
        }
    }
}

void LogCoordinator::_removeLogEventListener() {
    if (listenerDispatcher_ == nullptr) {
        return;
    }
    static_cast<void>(QDLogger::removeListener(listenerDispatcher_));
    listenerDispatcher_.reset();
}

void LogCoordinator::_closeLogFile() {
    if (fileDispatcher_ == nullptr) {
        return;
    }
    QDLogger::log(QDLogLevel::eInfo, "QDResult endpoint::sdk::api::log::LogCoordinator::_closeLogFile()",
                  nullptr, "Closing log file");
    static_cast<void>(QDLogger::removeTarget(fileDispatcher_));
    // The lines queued so far are written before the file goes, so that a stop loses none of them.
    _flushWorker();
    // Closed here rather than with the dispatcher, which a thread still inside the logger may hold a while
    // longer: a start that follows at once then finds the file free instead of logging beside it.
    fileDispatcher_->closeFile();
    fileDispatcher_.reset();
}

void LogCoordinator::_flushWorker() {
    if (worker_ == nullptr || worker_->isCurrentThread()) {
        return;
    }
    const QDResult flushed = worker_->flush(kFlushTimeoutMs, true);
    if (flushed.getCode() != QDThreadError::eNotRunning) {
        qdReportResultIfError(QDLogLevel::eWarning, flushed, QD_LOCATION);
    }
}

}  // namespace endpoint::sdk::api::log
