// The meeting-service stand-in (peers/meeting-service/standin.py under Debian's /usr/bin/python3) as a test
// peer: one HTTPS port on 127.0.0.1 and ::1 that plays every host of the meeting service, with its test
// CA, and a plain control port on 127.0.0.1 (the commands of peers/meeting-service/service.py). Started in
// a temporary folder of its own; stopped by its process id, and the folder removed, when the object goes.
// Its request log comes back parsed. Test code only; one owning thread.
//
//     qdtest::MeetingServiceProcess service;
//     ASSERT_TRUE(service.start()) << service.process().output();
//     ASSERT_TRUE(service.control("POST", "/_standin/fail", R"({"method": "GET", "path": "/PLV/*",
//                                                          "preset": "server-error"})"));
//     ... https://localhost:<service.port()>/..., trusting service.caFile() ...
//     std::vector<qdtest::MeetingServiceProcess::Request> log;
//     ASSERT_TRUE(service.requestLog(log));
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class MeetingServiceProcess {
public:
    // One record of the request log. Absent texts are empty; secrets are "(secure)" already.
    struct Request {
        std::string time;           // UTC, "yyyy-MM-ddTHH:mm:ssZ"
        std::string family;         // "ipv4" or "ipv6"
        std::string host;           // the Host header
        std::string method;         // "GET", "POST", ...
        std::string path;           // the request target
        std::string contentType;    // the Content-Type header
        std::string xTopic;         // the X-Topic header
        std::string authorization;  // "none", "valid", "expired", "revoked", "unknown" or "other-scheme"
        std::string canned;         // the canned failure that answered; empty when none
        int status = 0;             // the status sent
        // The body's top-level fields (JSON or form), each value as its text; nested values are empty.
        std::map<std::string, std::string> body;
    };

    MeetingServiceProcess() = default;
    // Stops the stand-in and removes its folder.
    ~MeetingServiceProcess();
    MeetingServiceProcess(const MeetingServiceProcess&) = delete;
    MeetingServiceProcess& operator=(const MeetingServiceProcess&) = delete;

    // Starts the stand-in and waits until it is ready; false when it does not get there (its output then
    // says why, such as a missing python3-oauthlib) or when it runs already.
    bool start();
    // Ends the stand-in by its process id and waits for it; the folder stays until the object goes.
    void stop();

    // Valid after a successful start: the HTTPS port (both families), the control port, the test CA's
    // file, the trust bundle for SSL_CERT_FILE, the client identifier and the state folder.
    uint16_t port() const { return _port; }
    uint16_t controlPort() const { return _controlPort; }
    const std::string& caFile() const { return _caFile; }
    const std::string& trustBundle() const { return _trustBundle; }
    const std::string& clientId() const { return _clientId; }
    const std::string& folder() const { return _folder; }
    // The stand-in's process id; -1 when none runs.
    pid_t pid() const { return _process.pid(); }

    // Sends one control command with a JSON body and puts the answer's body into reply when given. False
    // when the exchange fails or the answer is not 200.
    bool control(const std::string& method, const std::string& path, const std::string& body = "",
                 std::string* reply = nullptr) const;
    // The request log so far; false when it cannot be read or parsed.
    bool requestLog(std::vector<Request>& out) const;
    // The path of browser.py, the scripted user of the sign-in pages (run it with /usr/bin/python3).
    static std::string browserScript();
    // The stand-in program, to read its output.
    ChildProcess& process() { return _process; }

private:
    bool readReadyFile();

    ChildProcess _process;
    std::string _folder;  // the temporary folder; empty when none
    uint16_t _port = 0;
    uint16_t _controlPort = 0;
    std::string _caFile;
    std::string _trustBundle;
    std::string _clientId;
};

}  // namespace qdtest
