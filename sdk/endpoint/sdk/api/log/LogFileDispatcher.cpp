#include "endpoint/sdk/api/log/LogFileDispatcher.h"

#include <new>
#include <utility>

#include "endpoint/sdk/api/log/LogFileTask.h"

namespace endpoint::sdk::api::log {

LogFileDispatcher::LogFileDispatcher(std::shared_ptr<QDWorkerThread> worker, std::shared_ptr<QDLogFile> file)
    : worker_(std::move(worker)), file_(std::move(file)) {}

void LogFileDispatcher::write(const char* line) {
    try {
        static_cast<void>(worker_->post(std::make_shared<LogFileTask>(file_, line)));
    } catch (const std::bad_alloc&) {
        // The line is lost: reporting it through the logger would come back here.
    }
}

void LogFileDispatcher::closeFile() {
    // A failed close cannot be reported: by now the logger leads neither to the file nor to the host.
    static_cast<void>(file_->close());
}

}  // namespace endpoint::sdk::api::log
