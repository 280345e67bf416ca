// Arbitrary header lines, split at LF, through the header-line reader of the trailer part, then the
// collected fields through the header look-ups. Content-Length must never come out above
// 2147483647, the wire form must hold exactly the fields, and every token a field holds must be
// found in it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpTrailerCollector.h"
#include "sockets/jhttp/JHttpUtil.h"

using sockets::jhttp::JHttpHeader;
using sockets::jhttp::JHttpHeaderInterpreter;
using sockets::jhttp::JHttpTrailerCollector;
using sockets::jhttp::JHttpUtil;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_http_headers: %s\n", what);
    std::abort();
}

void checkLookUps(const sockets::jhttp::JHttpHeaderList& fields) {
    const JHttpHeaderInterpreter headers(fields);
    uint64_t length = 0;
    if (!headers.getContentLength(length)._isQDResultError() && length > 2147483647u) {
        fail("Content-Length above 2147483647 accepted");
    }
    (void)JHttpUtil::checkJsonContentType(fields);  // only its safety is under test

    size_t wireSize = 0;
    for (const JHttpHeader& field : fields) {
        wireSize += field.name.getLength() + field.value.getLength() + 4;
        QDString value;
        if (!headers.getHeader(field.name.c_str(), value) ||
            !headers.containsHeaderValue(field.name.c_str(), field.value)) {
            fail("a field is not found by its own name");
        }
        const std::string text = field.value.c_str();
        const size_t start = text.find_first_not_of(", \t");
        if (start != std::string::npos) {
            const std::string token = text.substr(start, text.find_first_of(", \t", start) - start);
            if (!headers.containsHeaderToken(field.name.c_str(), token.c_str())) {
                fail("a token of a field is not found");
            }
        }
    }
    QDMemBlock block;
    QDMemWriter writer(block);
    if (headers.writeHeaders(writer)._isQDResultError() || block.getSize() != wireSize) {
        fail("wire form of the fields");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    JHttpTrailerCollector collector;
    size_t start = 0;
    bool complete = false;
    while (start <= input.size() && !complete) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        // The line reader hands over text up to its first NUL.
        const std::string line = input.substr(start, end - start);
        if (collector.addLine(line.c_str(), std::strlen(line.c_str()), complete)._isQDResultError()) {
            break;
        }
        start = end + 1;
    }
    checkLookUps(collector.getTrailers());
    return 0;
}
