// The proxy-script processor that runs the script: it fetches the script (http, or https over
// verified TLS, through a redirect-following download; or a local file:// URL, a regular file of at
// most kMaxScriptBytes), has the helper program run it for the target URL in a limited process of
// its own (platform/pacrunner), and reports the proxies the script's answer names (JPacResult). The
// answer comes back on the scheduler thread through a JRunLoopExecTask.
//
// Calling order: construct, setConfig, setHelperPath (and setKillAfter in tests), the base's URLs
// and listener, then start as a task of a parallel director, which bounds the fetch and cancels the
// processor when time runs out. Owns its download, its helper run and its delivery task; points at
// the configuration, which must outlive it. Owned by a shared pointer; scheduler thread only.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/pacrunner/PacRunner.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpDataListener.h"
#include "sockets/jinet/sniff/IPacResultListener.h"
#include "sockets/jinet/sniff/JRunLoopExecTask.h"
#include "sockets/jinet/sniff/JScriptDownload.h"
#include "sockets/jinet/sniff/JScriptProcessorBase.h"

namespace sockets::jinet {

class JInetConfig;

class JPacProcessor : public IPacResultListener,
                      public JScriptProcessorBase,
                      public jhttp::IHttpDataListener,
                      public std::enable_shared_from_this<JPacProcessor> {
public:
    // The largest script read from a file: 1 MiB, as much as a download may bring.
    static constexpr size_t kMaxScriptBytes = 1024 * 1024;

    // A processor over a new download: its failure handed up, 2004 "Error returned" when the
    // processor cannot be allocated; out is untouched on failure.
    static QDResult create(std::shared_ptr<JPacProcessor>& out);

    explicit JPacProcessor(std::unique_ptr<JScriptDownload> download);
    ~JPacProcessor() override;

    // The download's configuration and a TCP socket creator made by it.
    void setConfig(JInetConfig* config);
    // The helper program (platform::pacrunner::defaultHelperPath by default).
    void setHelperPath(const std::string& path) { helperPath_ = path; }
    // How long the helper may run (10 s by default).
    void setKillAfter(std::chrono::milliseconds killAfter) { killAfter_ = killAfter; }

    // Fetches and runs the script; a failure to begin completes the task at once.
    void start(jscheduler::IScheduler* scheduler) override;
    // Ends the fetch or the helper (killed and reaped) silently; the listener is not called.
    void cancel() override;

    void handlePacResult(const std::string& answer, const QDResult& error) override;

    void handleHttpCompleted(const jhttp::JHttpResponse& response,
                             const std::shared_ptr<QDMemBlock>& body) override;
    void handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse& response) override;
    void handleHttpCancelled() override;

private:
    // Checks both URLs and begins the fetch (or reads the file and runs the helper): 2000, 2005
    // "Invalid PAC URL", "Can't convert target URL" or "Can't convert PAC URL", 2007 "Error
    // initializing PAC execution".
    QDResult _processPacUrl();
    // The proxies of answer to the listener; a failure or an empty answer is only logged.
    void _handleResult(const std::string& answer, const QDResult& error);
    // Spawns the helper for script with a delivery task on the scheduler: 2000, or 2007.
    QDResult execute(const std::string& script);
    // _handleResult, then the task's end (which may drop this processor).
    void complete(const std::string& answer, const QDResult& error);
    // Withdraws the delivery task and ends the helper run (killing it unless it is done).
    void stopExecution();

    const std::unique_ptr<JScriptDownload> download_;   // never empty
    jscheduler::IScheduler* scheduler_ = nullptr;       // not owned; set by start
    std::string helperPath_;                            // the helper program
    std::chrono::milliseconds killAfter_{10000};        // the helper's lifetime at most
    std::string host_;                                  // the target URL's host, for the script
    JRunLoopExecTaskPtr execTask_;                      // while the helper runs
    std::unique_ptr<platform::pacrunner::PacRun> run_;  // while the helper runs
};

using JPacProcessorPtr = std::shared_ptr<JPacProcessor>;

}  // namespace sockets::jinet
