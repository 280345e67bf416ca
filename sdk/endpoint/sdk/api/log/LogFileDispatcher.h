// The logger's line target for the log file: posts each line to the "LogCoordinator" thread, which
// writes it, so that the logging thread never waits for the disk. Holds the worker and the file; the
// coordinator closes the file at its stop and then drops the dispatcher, which a thread still inside the
// logger may hold a while longer. Called on any logging thread.
#pragma once

#include <memory>

#include "qdrt/log/ILogTarget.h"
#include "qdrt/log/QDLogFile.h"
#include "qdrt/threads/QDWorkerThread.h"

namespace endpoint::sdk::api::log {

class LogFileDispatcher : public ILogTarget {
public:
    LogFileDispatcher(std::shared_ptr<QDWorkerThread> worker, std::shared_ptr<QDLogFile> file);

    // Posts the line; a line that cannot be posted (the worker stopping, memory exhausted) is lost.
    void write(const char* line) override;
    // Closes the file, which releases its lock now: lines posted from now on are not written.
    void closeFile();

private:
    const std::shared_ptr<QDWorkerThread> worker_;
    const std::shared_ptr<QDLogFile> file_;
};

}  // namespace endpoint::sdk::api::log
