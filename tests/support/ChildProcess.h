// A program run as a test peer (`openssl`, `nginx`, ...): a child process whose standard input
// stays open while it runs (some programs end at the end of their input) and whose standard output
// and error are collected by a reader thread, so that the program never blocks on a full pipe. The
// owner waits for its output with a bounded wait, and stops the process (with the helpers it
// started, in its process group) or waits for its end. Test code only; one owning thread, the reader aside.
//
//     qdtest::ChildProcess server;
//     ASSERT_TRUE(server.start("nginx", {"-p", folder, "-c", "nginx.conf"}));
//     ASSERT_TRUE(server.waitForText("start worker process"));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qdtest {

class ChildProcess {
public:
    // How long the waits wait by default: 10 s, long enough for a slow build machine.
    static constexpr std::chrono::seconds kDefaultWait{10};
    // How long stop lets the program end on SIGTERM before it kills it.
    static constexpr std::chrono::seconds kStopGrace{30};

    ChildProcess() = default;
    // Stops a process that still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs program (looked up in PATH) with the arguments; false when it cannot be started (or one
    // runs already).
    bool start(const std::string& program, const std::vector<std::string>& arguments);
    // Waits until the program has printed a whole line that begins with prefix and puts it in line;
    // false when the program ends or the wait passes first.
    bool waitForLine(const std::string& prefix, std::string& line,
                     std::chrono::milliseconds wait = kDefaultWait);
    // Waits until the program's output holds text anywhere; false when the program ends or the wait
    // passes first.
    bool waitForText(const std::string& text, std::chrono::milliseconds wait = kDefaultWait);
    // Ends the program and the processes it started with SIGTERM, stopped ones too; kills the program when
    // it has not ended within kStopGrace, and those that outlive it, and collects it; nothing when none
    // runs.
    void stop();
    // Closes the program's input and waits for its end: its exit status as waitpid reports it,
    // -1 when none runs.
    int wait();
    // Everything the program printed so far, standard error included.
    std::string output() const;
    // The running program's process id (also its process group's); -1 when none runs.
    pid_t pid() const { return _pid; }

private:
    void readOutput(int fd);
    // Collects the process and the reader once the process has ended or is ending.
    int reap();

    pid_t _pid = -1;      // the running program; -1 when none
    int _input = -1;      // the write end of the program's standard input; -1 when closed
    std::thread _reader;  // reads the program's output until it ends

    mutable std::mutex _lock;          // guards _output and _ended
    std::condition_variable _changed;  // signalled when _output grows or _ended is set
    std::string _output;               // everything printed so far
    bool _ended = false;               // the output has ended
};

}  // namespace qdtest
