/*
 * Runs on the coordinator thread and writes one queued line, unless the file has already been
 * dropped.
 */
#include "endpoint/sdk/api/log/LogFileTask.h"

#include <utility>

namespace endpoint::sdk::api::log {

LogFileTask::LogFileTask(std::weak_ptr<QDLogFile> file, const char* line)
    : QDTask("LogFileTask", 0), file_(std::move(file)), line_(line) {}

QDResult LogFileTask::run(QDThread* /*thread*/) {
    // The lock yields null once the last owner has let the file go, and the line is then lost.
    if (const std::shared_ptr<QDLogFile> file = file_.lock()) {
        file->write(line_.c_str());
    }
    // The task reports success whether or not the line was written.
    return QDError::eNoError;
}

}  // namespace endpoint::sdk::api::log
