#include "tests/support/MeetingServiceProcess.h"

// The JSON reader of Boost.PropertyTree still includes the old bind header; this keeps its deprecation note
// out of the build's output.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/LoopbackHttp.h"
#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// Debian's interpreter, which finds Debian's python3-oauthlib (the python3 on PATH may be another).
constexpr char kPython[] = "/usr/bin/python3";
constexpr char kScript[] = QD_SOURCE_DIR "/peers/meeting-service/standin.py";
constexpr char kBrowserScript[] = QD_SOURCE_DIR "/peers/meeting-service/browser.py";
// The first start makes a CA and a leaf key: slow on a busy machine, so the wait is generous. It only
// bounds a hang; a stand-in that fails ends its output at once.
constexpr std::chrono::seconds kStartWait{60};

// Accepts decimal text in 1..65535 and gives 0 for anything else. Text without digits also gives
// 0, so "8443" gives 8443, while "70000" and "" give 0.
uint16_t portOf(const std::string& text) {
    const unsigned long port = std::strtoul(text.c_str(), nullptr, 10);
    return port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
}

// A missing key gives the empty string. So does a JSON null, which the property-tree reader keeps
// as the text null.
std::string textOf(const boost::property_tree::ptree& record, const char* key) {
    const std::string value = record.get<std::string>(key, "");
    return value == "null" ? std::string() : value;
}

}  // namespace

MeetingServiceProcess::~MeetingServiceProcess() {
    stop();
    removeTemporaryFolder(_folder);
}

bool MeetingServiceProcess::start() {
    if (_port != 0 || !_folder.empty()) {
        return false;
    }
    if (!makeTemporaryFolder("qd-meeting-service", _folder)) {
        return false;
    }
    const std::string state = (std::filesystem::path(_folder) / "state").string();
    std::string ready;
    // -u leaves Python's output unbuffered, so the ready line reaches the reader as soon as it is
    // printed. -B writes no byte code.
    if (!_process.start(kPython, {"-B", "-u", kScript, "--state-dir", state}) ||
        !_process.waitForLine("ready", ready, kStartWait) || !readReadyFile()) {
        _process.stop();
        return false;
    }
    return true;
}

bool MeetingServiceProcess::readReadyFile() {
    std::ifstream file(std::filesystem::path(_folder) / "state" / "ready");
    std::string line;
    // Lines have the form "key value" and are split at the first space. Unknown keys are skipped,
    // a repeated key keeps its last value, and a missing file reads as no lines.
    while (std::getline(file, line)) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "port") {
            _port = portOf(value);
        } else if (key == "control-port") {
            _controlPort = portOf(value);
        } else if (key == "ca-file") {
            _caFile = value;
        } else if (key == "trust-bundle") {
            _trustBundle = value;
        } else if (key == "client-id") {
            _clientId = value;
        }
    }
    return _port != 0 && _controlPort != 0 && !_caFile.empty() && !_trustBundle.empty() && !_clientId.empty();
}

std::string MeetingServiceProcess::browserScript() {
    return kBrowserScript;
}

void MeetingServiceProcess::stop() {
    _process.stop();
}

bool MeetingServiceProcess::control(const std::string& method, const std::string& path,
                                    const std::string& body, std::string* reply) const {
    // Before a successful start, _controlPort is 0, and loopbackControl then fails without
    // connecting.
    return loopbackControl(_controlPort, method, path, body, reply);
}

bool MeetingServiceProcess::requestLog(std::vector<Request>& out) const {
    std::string text;
    if (!control("GET", "/_standin/log", "", &text)) {
        return false;
    }
    boost::property_tree::ptree records;
    try {
        std::istringstream input(text);
        boost::property_tree::read_json(input, records);
    } catch (const boost::property_tree::json_parser_error&) {
        return false;
    }
    // out is cleared only after the parse succeeds, so a failed call leaves it as it was.
    out.clear();
    // The log is read as a JSON array, whose elements have empty keys.
    for (const auto& [unused, record] : records) {
        Request request;
        request.time = textOf(record, "time");
        request.family = textOf(record, "family");
        request.host = textOf(record, "host");
        request.method = textOf(record, "method");
        request.path = textOf(record, "path");
        request.contentType = textOf(record, "contentType");
        request.xTopic = textOf(record, "xTopic");
        request.authorization = textOf(record, "authorization");
        request.canned = textOf(record, "canned");
        request.status = record.get<int>("status", 0);
        // Only the body's top-level members are kept, as text; a nested object's data is empty.
        if (const auto body = record.get_child_optional("body")) {
            for (const auto& [key, value] : *body) {
                request.body[key] = value.data();
            }
        }
        out.push_back(std::move(request));
    }
    return true;
}

}  // namespace qdtest
