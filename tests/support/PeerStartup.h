// Starting a daemon that must be told its port in its configuration (nginx, the proxies): on a port
// of 127.0.0.1 that is free now, trying another when a program took it before the daemon bound it,
// and waiting until the daemon says it is ready. Test code only; one owning thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace qdtest {

// How many ports a daemon tries before giving up.
constexpr int kFreePortAttempts = 5;

// A port nobody listens on at this moment; 0 when none can be had.
uint16_t freeLoopbackPort();

// Calls startOn with free ports until it succeeds (true, port set), fails otherwise than for a port
// taken ("Address already in use" in process's output), or kFreePortAttempts ports were tried.
bool startOnFreePort(const ChildProcess& process, const std::function<bool(uint16_t)>& startOn,
                     uint16_t& port);

// Starts program in process and waits until its output holds readyNotice; stops it and answers
// false when it does not get there.
bool startUntilReady(ChildProcess& process, const std::string& program,
                     const std::vector<std::string>& arguments, const std::string& readyNotice);

// Waits until a connection to 127.0.0.1:port is accepted, for a daemon that announces its port
// before it listens on it: false when the port refuses for longer than wait or fails otherwise.
bool waitUntilAccepting(uint16_t port, std::chrono::milliseconds wait = ChildProcess::kDefaultWait);

}  // namespace qdtest
