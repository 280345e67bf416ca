// The library's log coordinator (see ILogCoordinator): a log file, begun anew with a byte-order mark at
// every start in the folder of LogFolder, and the host's listener, both attached to the process-wide
// logger and both served by one worker thread, "LogCoordinator", so that file lines and listener calls
// keep the logger's order and never run on the logging thread. Owns the worker (shared with the file's
// dispatcher, which holds it strongly, while the listener's holds it weakly) and the two dispatchers; the
// host's listener is only pointed at. initialize and terminate run under the coordinator's mutex, inside
// the common runtime's lock.
#pragma once

#include <memory>
#include <mutex>

#include "endpoint/sdk/api/log/ILogCoordinator.h"
#include "endpoint/sdk/api/log/LogEventListenerDispatcher.h"
#include "endpoint/sdk/api/log/LogFileDispatcher.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::sdk::api::log {

class LogCoordinator : public ILogCoordinator {
public:
    LogCoordinator() = default;
    ~LogCoordinator() override;
    LogCoordinator(const LogCoordinator&) = delete;
    LogCoordinator& operator=(const LogCoordinator&) = delete;

    QDResult initialize(const vantor::RuntimeConfig& config) override;
    void terminate() override;
    void forgetListener() override;

private:
    class Worker;

    // Attaches a dispatcher over listener (not null) that replays the records buffered so far. 2004 when
    // it cannot be made.
    QDResult _setLogEventListener(vantor::logging::ILogEventListener* listener);
    // Creates the log file and attaches its dispatcher, which takes the buffered records over, then the
    // banner line. A folder that cannot be used, a file that cannot be created (2010) or another
    // program's file at the name of this process's own (2009) leaves no file.
    QDResult _openLogFile();
    // Removes the files that processes which logged beside shared left in folder: those whose lock nobody
    // holds and whose first lines carry the note naming them. Every start that holds its own file's lock
    // does so. What cannot be removed stays, with a warning; what carries no such note is another
    // program's or holds nothing, and stays silently.
    void _removeEndedProcessFiles(const QDString& folder, const QDString& shared);
    void _removeLogEventListener();
    // Detaches the file, lets the worker write the lines queued so far and closes the file.
    void _closeLogFile();
    // Waits up to 10 s for the records queued so far: listener calls and file lines. Not on the worker
    // itself, which cannot wait for itself.
    void _flushWorker();

    std::mutex mutex_;                                   // guards initialize and terminate
    std::shared_ptr<Worker> worker_;                     // empty with logging off or once stopped
    std::shared_ptr<LogFileDispatcher> fileDispatcher_;  // empty when no file is open
    std::shared_ptr<LogEventListenerDispatcher> listenerDispatcher_;  // empty without a host listener
};

}  // namespace endpoint::sdk::api::log
