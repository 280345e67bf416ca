// squid as an HTTP proxy test peer: on 127.0.0.1 at a free port, without a cache, admitting only
// authenticated clients, by Basic (the user and password it is given, checked against an apr1
// password file) or by NTLM (any well-formed AUTHENTICATE message, through the package's stock
// ntlm_fake_auth helper), or by NTLM alone.
// Its 407 offers "Basic realm="corp"" and then "NTLM" (only "NTLM" when started NTLM-only). Configuration,
// password file, logs and pid file live in a temporary folder of its own, removed with it; squid runs in the
// foreground as a child of this process and is stopped when the object goes. Started as root, squid runs as
// its user "proxy", to whom the folder is then handed. It takes a moment to come up, so a test suite starts
// it once. Test code only; one owning thread.
//
//     qdtest::SquidProcess proxy;
//     ASSERT_TRUE(proxy.start("user", "secret")) << proxy.process().output();
//     CONNECT or GET http://... through 127.0.0.1:<proxy.port()> ...
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class SquidProcess {
public:
    // The realm of its Basic challenge.
    static constexpr char kRealm[] = "corp";

    SquidProcess() = default;
    // Stops the proxy and removes its folder.
    ~SquidProcess();
    SquidProcess(const SquidProcess&) = delete;
    SquidProcess& operator=(const SquidProcess&) = delete;

    // Starts the proxy admitting user with password (plain words: no blanks or colons) and waits
    // until it accepts connections. False when it does not (its output then says why) or when it
    // runs already. hosts, when not empty, is the text of the proxy's own hosts file ("<address>
    // <name>" lines), which it asks before any name server.
    bool start(const std::string& user, const std::string& password, const std::string& hosts = "");
    // The same, admitting NTLM alone: its 407 offers only "NTLM", and every well-formed AUTHENTICATE
    // is admitted as the user it names.
    bool startNtlmOnly(const std::string& hosts = "");
    // The access log so far: one line a finished transaction (a tunnel is logged when it closes),
    // with the client's user ("-" when none) and, in brackets, the request's and the reply's headers.
    // Empty before the start.
    std::string accessLog() const;
    // Waits until holds(accessLog()) is true; false when it is not within wait.
    bool waitForAccessLog(const std::function<bool(const std::string&)>& holds,
                          std::chrono::milliseconds wait = ChildProcess::kDefaultWait) const;
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The proxy program, to read its output.
    ChildProcess& process() { return _process; }

private:
    // Writes the configuration and starts on a free port, with hosts as the hosts file's text.
    bool startWith(const std::string& hosts);
    // Writes the password file of user and password.
    bool writePasswordFile(const std::string& user, const std::string& password);
    // Starts squid listening on port; false when it does not come up.
    bool startOn(uint16_t port);

    ChildProcess _process;
    std::string _hosts;   // the hosts file's text; empty: none
    std::string _folder;  // the temporary folder; empty when none
    uint16_t _port = 0;   // 0 until started
    bool _basic = true;   // whether Basic is admitted besides NTLM
};

}  // namespace qdtest
