/*
 * Spawns the PAC helper with posix_spawn and drives it from one waiter thread. start makes two
 * close-on-exec pipes and spawns the helper with their far ends as its stdin and stdout. It then
 * opens a pidfd and an eventfd and starts wait; a failure after the spawn kills and reaps the
 * helper. wait polls the eventfd, both pipes and the pidfd until the helper has exited and its
 * output is closed, then reaps it and calls done once. cancel signals the eventfd and joins the
 * waiter, which kills, reaps and returns without calling done.
 */
#include "platform/pacrunner/PacRunner.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/threads/ThreadName.h"

namespace platform::pacrunner {

namespace {

constexpr char kThreadName[] = "pacwait";
// waitid's id type for a pidfd (linux/wait.h, whose macros clash with sys/wait.h).
constexpr int kIdTypePidFd = 3;
// 16 KiB per read, held on the waiter's stack.
constexpr size_t kReadChunkBytes = 16384;

// CLOCK_BOOTTIME keeps counting through suspend and ignores wall-clock changes. For example, 12 s
// and 345678901 ns give 12345 ms.
int64_t uptimeMs() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Resets to -1, so repeated closes do nothing; the waiter's loop tests for -1 to know a pipe is
// finished.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Returns 0, or the errno of whichever fcntl failed.
int setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? errno : 0;
}

void killThrough(int pidFd) {
    ::syscall(SYS_pidfd_send_signal, pidFd, SIGKILL, nullptr, 0);
}

// Waits for the helper's end and collects it; false when the status cannot be had.
bool reap(int pidFd, siginfo_t& info) {
    // Only EINTR is retried, with info cleared each time; any other error gives false.
    for (;;) {
        info = siginfo_t{};
        if (::waitid(static_cast<idtype_t>(kIdTypePidFd), static_cast<id_t>(pidFd), &info, WEXITED) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// Ends the helper and collects it, so that no zombie is left.
void killAndReap(int pidFd) {
    // SIGKILL makes sure the blocking reap that follows does end.
    killThrough(pidFd);
    siginfo_t info;
    reap(pidFd, info);
}

// posix_spawn's attributes and file actions for the helper, released with the object.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Standard input and output on the pipes, standard error to /dev/null, the working folder "/",
    // every other descriptor closed, no signal blocked and every signal at its default.
    int prepare(int input, int output) {
        // posix_spawn is called from a thread whose mask and handlers are unknown, so the helper
        // gets an empty mask and every handler reset.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // Each step runs only if all earlier ones succeeded, and the first error is returned. dup2
        // onto 0 and 1 clears close-on-exec on the copies, so they survive exec while the
        // O_CLOEXEC originals close.
        int error = ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        error = error != 0 ? error : ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        error = error != 0
                    ? error
                    : ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        error = error != 0 ? error : ::posix_spawn_file_actions_addchdir_np(&actions, "/");
        // Closes every descriptor from 3 up in the helper, leaving only the three set above.
        error = error != 0 ? error : ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        error = error != 0 ? error : ::posix_spawnattr_setsigmask(&attributes, &none);
        error = error != 0 ? error : ::posix_spawnattr_setsigdefault(&attributes, &all);
        // Without these flags the mask and default-signal attributes would have no effect.
        return error != 0
                   ? error
                   : ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

PacRun::PacRun(PacRunRequest request, Callback done) : request_(std::move(request)), done_(std::move(done)) {}

// out is assigned only on full success.
int PacRun::start(PacRunRequest request, Callback done, std::unique_ptr<PacRun>& out) {
    // Made first, so on any early return its destructor closes whatever descriptors were stored.
    // Its cancel does nothing, since no waiter exists yet.
    std::unique_ptr<PacRun> run(new PacRun(std::move(request), std::move(done)));
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return errno;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        closeFd(input[0]);
        closeFd(input[1]);
        return error;
    }
    // The parent keeps the write end of stdin and the read end of stdout. The other two ends exist
    // only for the helper.
    run->inputFd_ = input[1];
    run->outputFd_ = output[0];
    SpawnSetup setup;
    int error = setup.prepare(input[0], output[1]);
    if (error == 0) {
        // The argument array points into this string, so it must live until posix_spawn returns.
        // For example, fixedTimeMs 1500 adds "1500" as a fourth argument after helperPath, url and
        // host; a negative value adds none.
        const std::string time = std::to_string(run->request_.fixedTimeMs);
        std::vector<char*> arguments = {const_cast<char*>(run->request_.helperPath.c_str()),
                                        const_cast<char*>(run->request_.url.c_str()),
                                        const_cast<char*>(run->request_.host.c_str())};
        if (run->request_.fixedTimeMs >= 0) {
            arguments.push_back(const_cast<char*>(time.c_str()));
        }
        arguments.push_back(nullptr);
        char* environment[] = {nullptr};
        error = ::posix_spawn(&run->pid_, run->request_.helperPath.c_str(), &setup.actions, &setup.attributes,
                              arguments.data(), environment);
    }
    // Closed whether or not the spawn worked. While output[1] stayed open here, the read end would
    // never see end of file.
    closeFd(input[0]);
    closeFd(output[1]);
    if (error != 0) {
        // Reset so processId does not report a process that was never started.
        run->pid_ = -1;
        return error;
    }
    // Without a pidfd, the helper is killed and reaped by its process id directly.
    run->pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, run->pid_, 0));
    if (run->pidFd_ < 0) {
        error = errno;
        ::kill(run->pid_, SIGKILL);
        ::waitpid(run->pid_, nullptr, 0);
        return error;
    }
    run->cancelFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Both pipe ends become non-blocking so that no read or write stalls the waiter's poll loop.
    error = run->cancelFd_ < 0 ? errno : setNonBlocking(run->inputFd_);
    error = error != 0 ? error : setNonBlocking(run->outputFd_);
    if (error != 0) {
        killAndReap(run->pidFd_);
        return error;
    }
    // The waiter takes no signal of the process's (a write to a closed pipe gives EPIPE, not SIGPIPE).
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        run->waiter_ = std::thread(&PacRun::wait, run.get());
    } catch (const std::system_error& refused) {
        error = refused.code().value();
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        killAndReap(run->pidFd_);
        return error;
    }
    out = std::move(run);
    return 0;
}

// cancel first, so the waiter has stopped using the descriptors before they are closed.
PacRun::~PacRun() {
    cancel();
    closeFd(pidFd_);
    closeFd(inputFd_);
    closeFd(outputFd_);
    closeFd(cancelFd_);
}

void PacRun::cancel() {
    // Not joinable once joined, so a second cancel, or the destructor after a cancel, returns at
    // once.
    if (!waiter_.joinable()) {
        return;
    }
    const uint64_t one = 1;
    (void)!::write(cancelFd_, &one, sizeof(one));
    waiter_.join();
}

void PacRun::wait() {
    platform::threads::setCurrentThreadSystemName(kThreadName);
    // For example, killAfter 10000 ms at an uptime of 5000 ms gives a deadline of 15000 ms.
    const int64_t deadline = uptimeMs() + request_.killAfter.count();
    size_t written = 0;
    std::string output;
    bool exited = false;
    bool forced = false;
    PacRunStatus forcedStatus = PacRunStatus::eFailed;
    // The first reason wins and the helper is signalled only once. That reason replaces whatever
    // exit status the helper reports.
    const auto force = [&](PacRunStatus status) {
        if (!forced) {
            forced = true;
            forcedStatus = status;
            killThrough(pidFd_);
        }
    };
    // An empty script closes stdin at once, so the helper reads end of file straight away.
    if (request_.script.empty()) {
        closeFd(inputFd_);
    }
    // Output is read to end of file even after the exit, so the tail of an answer is not lost.
    while (!exited || outputFd_ >= 0) {
        pollfd fds[4] = {};
        nfds_t count = 0;
        fds[count++] = {cancelFd_, POLLIN, 0};
        // Index 0 always holds the cancel descriptor, so 0 can mean "not polled" for the other
        // slots.
        const nfds_t inputAt = inputFd_ >= 0 ? count : 0;
        if (inputFd_ >= 0) {
            fds[count++] = {inputFd_, POLLOUT, 0};
        }
        const nfds_t outputAt = outputFd_ >= 0 ? count : 0;
        if (outputFd_ >= 0) {
            fds[count++] = {outputFd_, POLLIN, 0};
        }
        const nfds_t exitAt = !exited ? count : 0;
        if (!exited) {
            fds[count++] = {pidFd_, POLLIN, 0};
        }
        const int64_t left = deadline - uptimeMs();
        // Once forced, the helper is already dying and the wait is unbounded. For example, a
        // deadline of 15000 at uptime 15200 gives a left of -200 and a timeout of 0.
        const int timeout = forced ? -1 : static_cast<int>(left < 0 ? 0 : left);
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Dropping both pipes leaves only the helper's exit to wait for.
            force(PacRunStatus::eFailed);
            closeFd(inputFd_);
            closeFd(outputFd_);
            continue;
        }
        if (ready == 0) {
            force(PacRunStatus::eTimedOut);
            continue;
        }
        // Cancel wins over anything else ready in the same round. It returns without calling done
        // and leaves pidFd_ for the destructor.
        if (fds[0].revents != 0) {
            killAndReap(pidFd_);
            closeFd(inputFd_);
            closeFd(outputFd_);
            return;
        }
        // An error or hang-up also sets revents. The write then fails, for example with EPIPE, and
        // the pipe is closed, while EAGAIN just waits for the next round.
        if (inputAt != 0 && fds[inputAt].revents != 0) {
            const ssize_t sent =
                ::write(inputFd_, request_.script.data() + written, request_.script.size() - written);
            if (sent > 0) {
                written += static_cast<size_t>(sent);
            }
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == request_.script.size()) {
                closeFd(inputFd_);
            }
        }
        if (outputAt != 0 && fds[outputAt].revents != 0) {
            char buffer[kReadChunkBytes];
            const ssize_t got = ::read(outputFd_, buffer, sizeof(buffer));
            // With 60000 bytes held and 8000 more read, 68000 > 65536, so the helper is killed and
            // the answer dropped. Exactly 65536 bytes is still accepted.
            if (got > 0 && output.size() + static_cast<size_t>(got) > kMaxOutputBytes) {
                force(PacRunStatus::eOutputTooLarge);
                closeFd(outputFd_);
            } else if (got > 0) {
                output.append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(outputFd_);
            }
        }
        // A pidfd polls readable once its process has exited, and from then on it is left out of
        // the poll set.
        if (exitAt != 0 && fds[exitAt].revents != 0) {
            exited = true;
        }
    }
    // The helper may exit before taking the whole script.
    closeFd(inputFd_);
    PacRunResult result;
    siginfo_t info;
    // A forced run reports its reason and drops the output. Otherwise only a normal exit with 0
    // completes; a failed reap, a non-zero exit or a death by signal keep eFailed with empty
    // output.
    if (forced) {
        result.status = forcedStatus;
        reap(pidFd_, info);
    } else if (reap(pidFd_, info) && info.si_code == CLD_EXITED && info.si_status == 0) {
        result.status = PacRunStatus::eCompleted;
        result.output = std::move(output);
    }
    // done runs on the waiter thread.
    done_(std::move(result));
}

std::string defaultHelperPath() {
    Dl_info info{};
    // dladdr on this function's own address finds the file of the object that holds it. For
    // example, "/usr/lib/libx.so" gives "/usr/lib/../libexec/pacrunner", and a bare file name
    // gives "./../libexec/pacrunner".
    if (::dladdr(reinterpret_cast<void*>(&defaultHelperPath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string path(info.dli_fname);
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return path + "/../libexec/pacrunner";
}

}  // namespace platform::pacrunner
