// What the process writes to standard error while one of these lives, passed on to the standard error it
// found, with a bounded wait for a text among it: the agent tells the outcomes of the library's calls on
// the library's threads only by the lines it prints. Header-only: for test programs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "app/agent/testing/AgentRig.h"

namespace app::agent::testing {

class StderrLines {
public:
    StderrLines() {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe for standard error";
            return;
        }
        std::fflush(stderr);
        found_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[1]);
        read_ = output[0];
        reader_ = std::thread([this] { pass(); });
    }
    // Puts the standard error found back and keeps what was written before.
    ~StderrLines() {
        if (!reader_.joinable()) {
            return;
        }
        std::fflush(stderr);
        ::dup2(found_, STDERR_FILENO);
        static_cast<void>(::write(stop_[1], "", 1));
        reader_.join();
        for (const int fd : {read_, found_, stop_[0], stop_[1]}) {
            ::close(fd);
        }
    }
    StderrLines(const StderrLines&) = delete;
    StderrLines& operator=(const StderrLines&) = delete;

    // Whether text was written within the test's patience.
    bool waitFor(const std::string& text) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, kPatience, [&] { return text_.find(text) != std::string::npos; });
    }
    std::string text() const {
        std::lock_guard<std::mutex> hold(lock_);
        return text_;
    }

private:
    // Until told to stop, then through what is written already: a child process may hold the pipe open.
    void pass() {
        for (bool stopping = false;;) {
            pollfd ready[2] = {{read_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            const int count = ::poll(ready, stopping ? 1 : 2, stopping ? 0 : -1);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            stopping = stopping || ready[1].revents != 0;
            if (ready[0].revents == 0) {
                continue;
            }
            char bytes[4096];
            const ssize_t got = ::read(read_, bytes, sizeof bytes);
            if (got <= 0) {
                return;
            }
            static_cast<void>(::write(found_, bytes, static_cast<size_t>(got)));
            {
                std::lock_guard<std::mutex> hold(lock_);
                text_.append(bytes, static_cast<size_t>(got));
            }
            changed_.notify_all();
        }
    }

    int read_ = -1;     // the pipe standard error now writes to
    int found_ = -1;    // the standard error found
    int stop_[2] = {};  // a byte here ends the reader
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::string text_;    // guarded by lock_
    std::thread reader_;  // last: starts once the members above exist
};

}  // namespace app::agent::testing
