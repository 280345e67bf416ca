// Arbitrary text through the asynchronous address parse of the HTTP session layer. Every text gets
// exactly one report: either 2017 with one of the three reasons as its whole text, or a scheme of
// "http" or "https", a host without user information, a resource starting with "/" and a usable
// one-address set.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpUriParser.h"
#include "comm/http/testing/NotifyCapturingScheduler.h"
#include "comm/http/testing/RecordingUriParseListener.h"
#include "fuzz/FuzzCheck.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

using comm::http::HttpUriParser;
using comm::http::NotifyCapturingScheduler;
using comm::http::RecordingUriParseListener;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDString text;
    if (text.assign(reinterpret_cast<const char*>(data), size)._isQDResultError()) {
        return 0;
    }

    NotifyCapturingScheduler scheduler;
    const auto listener = std::make_shared<RecordingUriParseListener>();
    const auto parser = std::make_shared<HttpUriParser>(text, listener);
    parser->parse(&scheduler);
    fuzz::check(scheduler.notifyTasks.size() == 1, "one report posted");
    fuzz::check(scheduler.runNotifyTasks().getCode() == QDError::eNoError, "report answers 2000");

    const std::vector<RecordingUriParseListener::Outcome> outcomes = listener->outcomes();
    fuzz::check(outcomes.size() == 1, "one outcome delivered");
    const RecordingUriParseListener::Outcome& outcome = outcomes.front();
    if (!outcome.parsed) {
        fuzz::check(outcome.code == QDError::eBadFormat, "failure is 2017");
        fuzz::check(outcome.text == "Failed to parse absolute URI" || outcome.text == "Unknown protocol" ||
                        outcome.text == "Missing hostname",
                    "failure text is a reason alone");
        return 0;
    }
    fuzz::check(outcome.scheme == "http" || outcome.scheme == "https", "scheme is http or https");
    fuzz::check(!outcome.hostPort.empty(), "host present");
    fuzz::check(outcome.hostPort.find('@') == std::string::npos, "no user information in the host");
    fuzz::check(!outcome.resource.empty() && outcome.resource[0] == '/', "resource starts with a slash");
    fuzz::check(outcome.servers.isValid(true), "address set usable");
    fuzz::check(outcome.servers.ips.size() == 1 && outcome.servers.ports.size() == 1,
                "one address, one port");
    const int32_t port = outcome.servers.ports.front();
    fuzz::check(port >= 1 && port <= 65534, "port in range");
    // Exactly one of name and address holds the host.
    fuzz::check(
        (outcome.servers.ips.front().getLength() == 0) != (outcome.servers.names.front().getLength() == 0),
        "host is a name or an address");
    return 0;
}
