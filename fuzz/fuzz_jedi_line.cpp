// Arbitrary text as a JEDI request line, in both forms: a refused line leaves the map as it was,
// and the line composed from an accepted map parses back into the same map. A map without a
// non-empty value composes to a line without parameters, which no parser accepts; it is skipped.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/url/QDQueryString.h"
#include "sockets/jinet/utility/JediRequestLine.h"

using fuzz::check;
using sockets::jinet::composeJediRequestLine;
using sockets::jinet::parseJediRequestLine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QDString before("earlier=1");
    for (const bool oneByte : {false, true}) {
        QDQueryString params(before, false);
        const QDResult result = oneByte ? parseJediRequestLine(params, bytes.c_str())
                                        : parseJediRequestLine(params, QDString(bytes));
        const QDString encoded = params.encode(true);
        if (result._isQDResultError()) {
            check(result.getCode() == 2025, "a refused line answers 2025");
            check(std::strcmp(encoded.c_str(), before.c_str()) == 0, "a refused line changed the map");
            continue;
        }
        if (encoded.isEmpty() == QDStatus::eYes) {
            continue;
        }
        QDQueryString reparsed;
        check(parseJediRequestLine(reparsed, composeJediRequestLine(params)).getCode() == 2000,
              "a composed line does not parse");
        check(std::strcmp(reparsed.encode(true).c_str(), encoded.c_str()) == 0,
              "a composed line parses into another map");
    }
    return 0;
}
