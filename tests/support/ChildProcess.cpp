#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace qdtest {

namespace {

void closeQuietly(int& fd) {
    if (fd >= 0) {
        (void)close(fd);
        fd = -1;
    }
}

// The first whole line of text that begins with prefix, into line.
bool findLine(const std::string& text, const std::string& prefix, std::string& line) {
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        if (text.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size()) {
            line = text.substr(start, end - start);
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Waits at most wait for the child's end and leaves it uncollected; false when it still runs then (or
// cannot be watched).
bool endsWithin(pid_t pid, std::chrono::milliseconds wait) {
    // Through syscall: this C library's header declares the wrapper without C linkage.
    const int watch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (watch < 0) {
        return false;
    }
    pollfd ended{watch, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&ended, 1, static_cast<int>(wait.count()))) < 0 && errno == EINTR) {
    }
    (void)close(watch);
    return ready > 0;
}

}  // namespace

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    if (_pid != -1) {
        return false;
    }
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        closeQuietly(input[0]);
        closeQuietly(input[1]);
        return false;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    // A group of its own, so that stop reaches the helpers the program starts as well.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    closeQuietly(input[0]);
    closeQuietly(output[1]);
    if (spawned != 0) {
        closeQuietly(input[1]);
        closeQuietly(output[0]);
        return false;
    }
    _pid = pid;
    _input = input[1];
    {
        std::lock_guard<std::mutex> guard(_lock);
        _output.clear();
        _ended = false;
    }
    _reader = std::thread(&ChildProcess::readOutput, this, output[0]);
    return true;
}

bool ChildProcess::waitForLine(const std::string& prefix, std::string& line, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> guard(_lock);
    const bool found =
        _changed.wait_for(guard, wait, [&] { return findLine(_output, prefix, line) || _ended; });
    return found && findLine(_output, prefix, line);
}

bool ChildProcess::waitForText(const std::string& text, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> guard(_lock);
    const bool found =
        _changed.wait_for(guard, wait, [&] { return _output.find(text) != std::string::npos || _ended; });
    return found && _output.find(text) != std::string::npos;
}

void ChildProcess::stop() {
    if (_pid != -1) {
        (void)kill(-_pid, SIGTERM);
        // A stopped process (a test pauses a peer to see it hang) acts on the SIGTERM only once continued.
        (void)kill(-_pid, SIGCONT);
        // A peer stuck where it cannot act on the request would hang the test that stops it.
        if (!endsWithin(_pid, kStopGrace)) {
            (void)kill(-_pid, SIGKILL);
        }
        // Helpers that outlive the program (a proxy's connection workers, say) would keep its
        // output open and the reader waiting; they go once it has ended. Until it is collected its
        // process id, and so the group's, cannot be given to anyone else.
        siginfo_t ended{};
        while (waitid(P_PID, static_cast<id_t>(_pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        (void)kill(-_pid, SIGKILL);
        (void)reap();
    }
}

int ChildProcess::wait() {
    return _pid != -1 ? reap() : -1;
}

std::string ChildProcess::output() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _output;
}

void ChildProcess::readOutput(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard<std::mutex> guard(_lock);
        if (got <= 0) {
            _ended = true;
            _changed.notify_all();
            break;
        }
        _output.append(buffer, static_cast<size_t>(got));
        _changed.notify_all();
    }
    (void)close(fd);
}

int ChildProcess::reap() {
    closeQuietly(_input);
    int status = -1;
    while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
    }
    _pid = -1;
    if (_reader.joinable()) {
        _reader.join();
    }
    return status;
}

}  // namespace qdtest
