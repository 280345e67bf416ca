// Arbitrary text through the authentication header value parser. On success the scheme must be a
// non-empty run without white space and every parameter name non-empty and free of white space at
// its ends, "=" and ",".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpAuthHeaderValueParser.h"

using sockets::jhttp::JHttpAuthHeaderValueParser;

namespace {

constexpr char kWhiteSpace[] = " \t\r\n";

void fail(const char* what, const QDString& text) {
    std::fprintf(stderr, "fuzz_auth_header: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

bool isWhiteSpace(char c) {
    return c != 0 && std::strchr(kWhiteSpace, c) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDString text;
    if (text.assign(reinterpret_cast<const char*>(data), size)._isQDResultError()) {
        return 0;
    }
    JHttpAuthHeaderValueParser parser;
    if (parser.parse(text)._isQDResultError()) {
        return 0;
    }
    const QDString scheme = parser.getScheme();
    if (scheme.getLength() == 0 || scheme.findFirstOf(kWhiteSpace) != QDString::npos) {
        fail("bad scheme", text);
    }
    for (const auto& [name, value] : parser.getParameters()) {
        const size_t length = name.getLength();
        if (length == 0 || isWhiteSpace(name.charAt(0)) || isWhiteSpace(name.charAt(length - 1)) ||
            name.findFirstOf("=,") != QDString::npos) {
            fail("bad parameter name", text);
        }
    }
    return 0;
}
