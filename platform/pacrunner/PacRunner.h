// Runs a proxy auto-configuration script in the helper program "pacrunner", never in this process:
// the helper is spawned with an empty environment, "/" as its working folder and only its two pipes
// (standard error goes to /dev/null), gets the script on standard input and the target URL and host
// as arguments, and sets its own limits before it reads anything. A waiter thread ("pacwait") feeds
// the script, reads at most kMaxOutputBytes of the answer, kills the helper once killAfter has passed
// (or the answer grows beyond the cap), reaps it and hands the outcome to the caller's callback on
// that thread. Signals go through a pidfd, so a reaped process id is never signalled.
//
// A PacRun owns its helper and its thread: cancel (or destruction) kills and reaps the helper and
// joins the thread, and the callback is not called after it returns. Callable from any one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform::pacrunner {

// The most of the helper's answer that is read: 64 KiB.
constexpr size_t kMaxOutputBytes = 64 * 1024;

// What a run is given.
struct PacRunRequest {
    std::string helperPath;  // an absolute path
    std::string script;      // the script's text
    std::string url;         // FindProxyForURL's arguments
    std::string host;
    std::chrono::milliseconds killAfter{10000};  // the helper's lifetime at most
    int64_t fixedTimeMs = -1;                    // the time functions' clock; < 0: the wall clock
};

// How a run ended.
enum class PacRunStatus {
    eCompleted,       // the helper exited 0; output is its answer
    eFailed,          // it exited non-zero or died of a signal of its own (its limits)
    eTimedOut,        // it was killed after killAfter
    eOutputTooLarge,  // it was killed when its answer grew beyond kMaxOutputBytes
};

struct PacRunResult {
    PacRunStatus status = PacRunStatus::eFailed;
    std::string output;  // eCompleted: the whole answer
};

class PacRun {
public:
    using Callback = std::function<void(PacRunResult)>;

    // Spawns the helper and starts its waiter; done hears the outcome once, on the waiter thread.
    // 0, or the errno of the failed step (out untouched).
    static int start(PacRunRequest request, Callback done, std::unique_ptr<PacRun>& out);

    ~PacRun();
    PacRun(const PacRun&) = delete;
    PacRun& operator=(const PacRun&) = delete;

    // Kills and reaps the helper unless it is done, joins the waiter; done is not called afterwards.
    // Not from inside done.
    void cancel();
    // The helper's process id (for tests: it is reaped once the run is over).
    int processId() const { return pid_; }

private:
    PacRun(PacRunRequest request, Callback done);

    // The waiter thread's body.
    void wait();

    const PacRunRequest request_;
    const Callback done_;
    int pid_ = -1;
    int pidFd_ = -1;      // owned
    int inputFd_ = -1;    // owned by the waiter once it runs: the write end of the helper's stdin
    int outputFd_ = -1;   // likewise: the read end of its stdout
    int cancelFd_ = -1;   // owned: an eventfd the waiter watches
    std::thread waiter_;  // joinable while the run is not cancelled
};

// The helper beside the library that holds this code: its folder's "../libexec/pacrunner"; empty
// when the library's path cannot be found.
std::string defaultHelperPath();

}  // namespace platform::pacrunner
