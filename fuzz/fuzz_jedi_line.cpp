// Arbitrary text as a JEDI request line, in both forms, and as the bare parameters of a ping
// answer's body: a refused line leaves the map as it was, and the line composed from an accepted
// map (or from the body's) parses back into the same map. A map without a non-empty value composes
// to a line without parameters, which no parser accepts; it is skipped.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/url/QDQueryString.h"
#include "sockets/jinet/utility/JediRequestLine.h"

using fuzz::check;
using sockets::jinet::composeJediRequestLine;
using sockets::jinet::parseJediParams;
using sockets::jinet::parseJediRequestLine;

namespace {

// The line composed from params parses back into the same map.
void checkRoundTrip(const QDQueryString& params) {
    const QDString encoded = params.encode(true);
    if (encoded.isEmpty() == QDStatus::eYes) {
        return;
    }
    QDQueryString reparsed;
    check(parseJediRequestLine(reparsed, composeJediRequestLine(params)).getCode() == 2000,
          "a composed line does not parse");
    check(std::strcmp(reparsed.encode(true).c_str(), encoded.c_str()) == 0,
          "a composed line parses into another map");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QDString before("earlier=1");
    for (const bool oneByte : {false, true}) {
        QDQueryString params(before, false);
        const QDResult result = oneByte ? parseJediRequestLine(params, bytes.c_str())
                                        : parseJediRequestLine(params, QDString(bytes));
        if (result._isQDResultError()) {
            check(result.getCode() == 2025, "a refused line answers 2025");
            check(std::strcmp(params.encode(true).c_str(), before.c_str()) == 0,
                  "a refused line changed the map");
            continue;
        }
        checkRoundTrip(params);
    }
    QDQueryString body;
    parseJediParams(body, QDString(bytes));
    checkRoundTrip(body);
    return 0;
}
