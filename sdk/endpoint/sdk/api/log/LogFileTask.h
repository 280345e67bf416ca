// Writes one line to the log file, on the "LogCoordinator" thread. Holds the file weakly, so that a line
// still queued when the coordinator has closed the file is not written.
#pragma once

#include <memory>

#include "qdrt/core/QDShortString.h"
#include "qdrt/log/QDLogFile.h"
#include "qdrt/threads/QDTask.h"

namespace endpoint::sdk::api::log {

class LogFileTask : public QDTask {
public:
    // A copy of line; one longer than 65534 bytes becomes empty, and an empty line is not written.
    LogFileTask(std::weak_ptr<QDLogFile> file, const char* line);

    // Writes the line when the file is still open. 2000.
    QDResult run(QDThread* thread) override;

private:
    const std::weak_ptr<QDLogFile> file_;
    const QDShortString line_;
};

}  // namespace endpoint::sdk::api::log
