// Test helper: a child process that does some work (takes a lock, opens a file, or nothing at all, merely
// keeping what it inherited) and then stays until the test releases it, so that a test sees what another
// live process holding those does to the parent. The child reports on its work and waits for its release
// over a socket pair, and ends with _exit, never running the parent's exit handlers; besides its work it
// makes only async-signal-safe calls, and it dies with the test. Header-only: for test programs, never
// for the library.
#pragma once

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace platform::testing {

class HeldChild {
public:
    // Forks and runs work in the child, which answers whether it went well.
    explicit HeldChild(const std::function<bool()>& work) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            static_cast<void>(::prctl(PR_SET_PDEATHSIG, SIGKILL));
            const char done = work() ? 'y' : 'n';
            char go = 0;
            const bool told = ::send(ends[1], &done, 1, MSG_NOSIGNAL) == 1;
            static_cast<void>(::recv(ends[1], &go, 1, 0));
            ::_exit(told && done == 'y' ? 0 : 1);
        }
        ::close(ends[1]);
        if (pid_ < 0) {
            ::close(ends[0]);
            return;
        }
        socket_ = ends[0];
    }
    ~HeldChild() { static_cast<void>(release()); }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    // Waits until the child has done its work: whether it went well. A child that dies first ends the
    // socket, so this never waits for a child that is gone.
    bool ready() {
        char done = 0;
        return socket_ >= 0 && ::recv(socket_, &done, 1, 0) == 1 && done == 'y';
    }
    pid_t pid() const { return pid_; }

    // Lets the child end and waits for it: whether it ended well. Once released, a child stays ended.
    bool release() {
        if (pid_ <= 0) {
            return false;
        }
        // A byte rather than the end of the socket, whose end children forked later hold too.
        const bool told = ::send(socket_, "g", 1, MSG_NOSIGNAL) == 1;
        ::close(socket_);
        socket_ = -1;
        int status = 0;
        const bool waited = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return told && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;   // the child; -1 when it could not be made or has been released
    int socket_ = -1;  // this end of the pair; -1 once released
};

}  // namespace platform::testing
