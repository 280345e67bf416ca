/*
 * Starts the OAuth script as a test peer and learns its ports. Start makes a fresh temporary
 * folder and writes the presented leaf, followed by the test intermediate, and that leaf's key
 * into it. It then runs the script under /usr/bin/python3 with those paths, the client, the
 * redirect URI, the token port and one --resource pair per listener, and parses the three ports
 * the script prints. control goes to loopbackControl on the parsed control port. The destructor
 * ends the process before it removes the folder the certificates were read from.
 */
#include "tests/support/OAuthServerProcess.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/LoopbackHttp.h"
#include "tests/support/TemporaryFiles.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {

namespace {

// Debian's interpreter, which finds Debian's python3-oauthlib (the python3 on PATH may be another).
constexpr char kPython[] = "/usr/bin/python3";
constexpr char kScript[] = QD_SOURCE_DIR "/peers/oauth/strict_oauth_server.py";
// The server prints these, each followed by a port, once both ports listen.
constexpr char kTokenPortLine[] = "token port ";
constexpr char kControlPortLine[] = "control port ";
constexpr char kRedirectPortLine[] = "redirect port ";
// The interpreter's start (oauthlib's imports, the TLS set-up) takes seconds on a machine busy with parallel
// tests, so the wait is generous. It only bounds a hang; a server that fails ends its output at once.
constexpr std::chrono::seconds kStartWait{60};

// Reads decimal digits right after the prefix; for example "token port 8443" with a prefix length
// of 11 gives 8443, while "0", "70000" or a line without digits give 0.
uint16_t portOf(const std::string& line, size_t prefixLength) {
    const unsigned long port = std::strtoul(line.c_str() + prefixLength, nullptr, 10);
    return port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

OAuthServerProcess::~OAuthServerProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool OAuthServerProcess::start(const TestCertificate* leaf, const std::vector<ResourceListener>& resources,
                               uint16_t tokenPort) {
    // A nonzero token port means a start succeeded, and a set folder means one was tried, so a
    // second call is refused either way.
    if (_tokenPort != 0 || !_folder.empty()) {
        return false;
    }
    if (!makeTemporaryFolder("qd-oauth", _folder)) {
        return false;
    }
    const TestCertificateSet& certs = TestCertificateSet::instance();
    const std::filesystem::path folder(_folder);
    // With no leaf given, the chain's leaf for "server.test" is presented.
    const TestCertificate& presented = leaf != nullptr ? *leaf : *certs.leaf;
    // "-u" keeps Python's output unbuffered, so the port lines reach waitForLine as soon as they
    // are printed; a tokenPort of 0 is passed as "0".
    std::vector<std::string> arguments{"-u",
                                       kScript,
                                       "--cert",
                                       (folder / "server.pem").string(),
                                       "--key",
                                       (folder / "server.key").string(),
                                       "--client-id",
                                       kClientId,
                                       "--redirect-uri",
                                       kRedirectUri,
                                       "--port",
                                       std::to_string(tokenPort)};
    for (const ResourceListener& resource : resources) {
        arguments.insert(arguments.end(), {"--resource", resource.address + "=" + resource.name});
    }
    // The files must exist before the interpreter starts, since the script opens them at start-up;
    // any failed write keeps the process from starting.
    if (!writeTextFile(folder / "server.pem", presented.pem() + certs.intermediate->pem()) ||
        !writeTextFile(folder / "server.key", presented.key().privateKeyPem()) ||
        !_process.start(kPython, arguments)) {
        return false;
    }
    std::string redirectLine;
    std::string tokenLine;
    std::string controlLine;
    // Each line is waited for with its own kStartWait bound, and the first that does not come ends
    // start with false.
    if (!_process.waitForLine(kRedirectPortLine, redirectLine, kStartWait) ||
        !_process.waitForLine(kTokenPortLine, tokenLine, kStartWait) ||
        !_process.waitForLine(kControlPortLine, controlLine, kStartWait)) {
        return false;
    }
    // sizeof counts the terminating NUL, so one is taken off; for example "token port " gives 11.
    _redirectPort = portOf(redirectLine, sizeof(kRedirectPortLine) - 1);
    _tokenPort = portOf(tokenLine, sizeof(kTokenPortLine) - 1);
    _controlPort = portOf(controlLine, sizeof(kControlPortLine) - 1);
    // Start succeeds only when all three ports parsed to a nonzero value.
    return _redirectPort != 0 && _tokenPort != 0 && _controlPort != 0;
}

bool OAuthServerProcess::control(const std::string& method, const std::string& path, const std::string& body,
                                 std::string* reply) const {
    return loopbackControl(_controlPort, method, path, body, reply);
}

}  // namespace qdtest
