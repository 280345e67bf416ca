#include "sockets/jinet/sniff/JPacProcessor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JHttpUrlParser.h"
#include "sockets/jinet/sniff/JPacResult.h"
#include "sockets/jinet/utility/JUrlLogText.h"

namespace sockets::jinet {

namespace {

constexpr char kFileScheme[] = "file://";

bool isFileUrl(const QDString& url) {
    // rfind from position 0 can only match at the start, so this is a case-sensitive prefix test.
    return std::string(url.c_str()).rfind(kFileScheme, 0) == 0;
}

// The whole text of the regular file at path, at most limit bytes; the error otherwise. Opened
// without blocking, so that a named pipe or a device put in its place never stalls the scheduler.
QDResult readScriptFile(const std::string& path, size_t limit, std::string& text) {
    // O_CLOEXEC keeps the descriptor out of the helper process spawned later, and O_NOCTTY stops a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    struct stat info {};
    QDResult result = QDError::eNoError;
    // A file that is too large is refused before any read. The loop checks the limit again because
    // the file may grow while it is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > limit) {
        result = QD_ERROR_OCCURRED(QDError::eBadFormat);
    }
    char buffer[65536];
    while (!result._isQDResultError()) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count == 0) {
            break;
        }
        // A read interrupted by a signal is retried. Any other error, or text that would pass
        // limit, ends with eIOError.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || text.size() + static_cast<size_t>(count) > limit) {
            result = QD_ERROR_OCCURRED(QDError::eIOError);
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    return result;
}

}  // namespace

QDResult JPacProcessor::create(std::shared_ptr<JPacProcessor>& out) {
    std::unique_ptr<JScriptDownload> download;
    QD_RETURN_IF_ERROR(JScriptDownload::create(download));
    // Allocated with nothrow new, so that a failure returns eNoMemory instead of throwing. out is
    // written only after both steps succeed.
    std::shared_ptr<JPacProcessor> processor(new (std::nothrow) JPacProcessor(std::move(download)));
    if (processor == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(processor);
    return QDError::eNoError;
}

JPacProcessor::JPacProcessor(std::unique_ptr<JScriptDownload> download)
    : download_(std::move(download)), helperPath_(platform::pacrunner::defaultHelperPath()) {
    QD_REQUIRE(download_ != nullptr);
    // Makes this processor the download's data listener, so that the handleHttp callbacks reach
    // it. The second listener is left empty.
    download_->setListeners(this, nullptr);
}

JPacProcessor::~JPacProcessor() {
    stopExecution();
}

void JPacProcessor::setConfig(JInetConfig* config) {
    download_->setConfig(config);
}

void JPacProcessor::start(jscheduler::IScheduler* scheduler) {
    scheduler_ = scheduler;
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptStarted();
    }
    // The listener hears handleScriptStarted before any check, so a bad URL still yields a start
    // followed by finish.
    const QDResult begun = _processPacUrl();
    if (begun._isQDResultError()) {
        QDLogger::log(QDLogLevel::eDebug, __PRETTY_FUNCTION__, nullptr, "%s", begun.getText());
        finish();
    }
}

void JPacProcessor::cancel() {
    download_->cancel();
    // No complete is called here, so the listener receives no result and no finish is reported.
    download_->reset();
    stopExecution();
}

void JPacProcessor::handlePacResult(const std::string& answer, const QDResult& error) {
    stopExecution();
    complete(answer, error);
}

void JPacProcessor::handleHttpCompleted(const jhttp::JHttpResponse&,
                                        const std::shared_ptr<QDMemBlock>& body) {
    const std::string script(reinterpret_cast<const char*>(body->getData()), body->getSize());
    download_->reset();
    const QDResult executed = execute(script);
    // A failure to spawn completes the task at once. On success the answer arrives later through
    // handlePacResult.
    if (executed._isQDResultError()) {
        complete({}, executed);
    }
}

void JPacProcessor::handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse&) {
    download_->reset();
    // The download's result is passed on as the error. The answer is empty, so _handleResult only
    // logs.
    complete({}, QD_ERROR_RETURNED(result));
}

void JPacProcessor::handleHttpCancelled() {
    download_->reset();
    complete({}, QD_ERROR_OCCURRED(QDError::eIncomplete));
}

QDResult JPacProcessor::_processPacUrl() {
    const QDString& scriptUrl = getScriptUrl();
    const bool file = isFileUrl(scriptUrl);
    const jhttp::JHttpUrlParser parsedScript(scriptUrl);
    if (!file && !parsedScript.isValid()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Invalid URL for Mac proxy script: %s",
                      getUrlLogText(scriptUrl).c_str());
        return QDResult(QDError::eBadParameter, "Invalid PAC URL", QD_LOCATION);
    }
    const jhttp::JHttpUrlParser parsedTarget(getTargetUrl());
    if (!parsedTarget.isValid()) {
        return QDResult(QDError::eBadParameter, "Can't convert target URL", QD_LOCATION);
    }
    const std::string filePath =
        file ? std::string(scriptUrl.c_str() + sizeof(kFileScheme) - 1) : std::string();
    if (file ? filePath.empty() || filePath[0] != '/'
             : parsedScript.scheme != "http" && parsedScript.scheme != "https") {
        return QDResult(QDError::eBadParameter, "Can't convert PAC URL", QD_LOCATION);
    }
    host_ = parsedTarget.host.c_str();
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: init PAC download and execution",
                  __PRETTY_FUNCTION__);
    if (!file) {
        download_->prepare(parsedScript);
        download_->start(scriptUrl, scheduler_, getRemainingTime());
        return QDError::eNoError;
    }
    std::string script;
    const QDResult read = readScriptFile(filePath, kMaxScriptBytes, script);
    if (read._isQDResultError()) {
        // A script that cannot be read ends like one whose fetch failed.
        complete({}, QD_ERROR_RETURNED(read));
        return QDError::eNoError;
    }
    // When the helper cannot be spawned, the error goes back to start, which logs it and calls
    // finish.
    QD_RETURN_IF_ERROR(execute(script));
    return QDError::eNoError;
}

void JPacProcessor::_handleResult(const std::string& answer, const QDResult& error) {
    if (error._isQDResultError()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: PAC execution reported failure",
                      __PRETTY_FUNCTION__);
        return;
    }
    if (answer.empty()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: PAC execution completed without result",
                      __PRETTY_FUNCTION__);
        return;
    }
    // The listener is looked up again for each entry, so if it is released midway it receives none
    // of the remaining proxies.
    for (const JPacResultEntry& entry : JPacResult::parse(answer)) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: register proxy %s type %u",
                      __PRETTY_FUNCTION__, entry.proxy.toString().c_str(), entry.proxy.kind);
        if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
            listener->handleScriptProxy(entry.proxy, entry.delta);
        }
    }
}

QDResult JPacProcessor::execute(const std::string& script) {
    // The task holds only a weak pointer to this processor, so a pending delivery does not keep
    // the processor alive.
    const JRunLoopExecTaskPtr task = std::make_shared<JRunLoopExecTask>(
        std::weak_ptr<IPacResultListener>(std::static_pointer_cast<IPacResultListener>(shared_from_this())));
    platform::pacrunner::PacRunRequest request;
    request.helperPath = helperPath_;
    request.script = script;
    request.url = getTargetUrl().c_str();
    request.host = host_;
    request.killAfter = killAfter_;
    // Registered before the spawn and removed again below if the spawn fails, so that a started
    // helper always has a task to deliver to.
    scheduler_->addTriggeredTask(task, task->getEvent());
    const int spawned = platform::pacrunner::PacRun::start(
        request,
        [task](platform::pacrunner::PacRunResult result) {
            // Any other status is delivered as eBadStatus with no output.
            if (result.status == platform::pacrunner::PacRunStatus::eCompleted) {
                task->deliver(result.output, QDError::eNoError);
            } else {
                task->deliver({}, QD_ERROR_OCCURRED(QDError::eBadStatus));
            }
        },
        run_);
    if (spawned != 0) {
        scheduler_->removeTask(task);
        return QDResult(QDError::eNotInitialized, "Error initializing PAC execution", QD_LOCATION);
    }
    execTask_ = task;
    return QDError::eNoError;
}

void JPacProcessor::complete(const std::string& answer, const QDResult& error) {
    _handleResult(answer, error);
    finish();
}

void JPacProcessor::stopExecution() {
    // Before start there is no scheduler to remove the task from. The members are reset either
    // way, so a second call has nothing left to do.
    if (execTask_ != nullptr && scheduler_ != nullptr) {
        scheduler_->removeTask(execTask_);
    }
    execTask_.reset();
    run_.reset();
}

}  // namespace sockets::jinet
