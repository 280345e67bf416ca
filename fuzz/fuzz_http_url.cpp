// Arbitrary text through the URL and proxy parsers. A valid URL's host holds no "@", and its text
// form must parse as valid and give the same text form again; a valid proxy setting must have a host
// and a port from 1 to 65534, and come from a text without "@".
#include <cstdio>
#include <cstdlib>

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpUrlParser.h"
#include "sockets/jhttp/JProxyUrlParser.h"

using sockets::jhttp::JHttpUrlParser;
using sockets::jhttp::JProxyUrlParser;

namespace {

void fail(const char* what, const QDString& text) {
    std::fprintf(stderr, "fuzz_http_url: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDString text;
    if (text.assign(reinterpret_cast<const char*>(data), size)._isQDResultError()) {
        return 0;
    }

    const JHttpUrlParser url(text);
    if (url.isValid()) {
        if (url.port == 0 || url.port == 65535) {
            fail("port out of range", text);
        }
        if (url.host.find("@") != QDString::npos) {
            fail("user information in the host", text);
        }
        const QDString whole = url.toString();
        const JHttpUrlParser again(whole);
        if (!again.isValid() || again.toString() != whole) {
            fail("text form does not parse back", text);
        }
    } else if (url.toString().getLength() != 0) {
        fail("invalid URL with a text form", text);
    }

    const JProxyUrlParser proxy(text);
    if (proxy.isValid() && (proxy.port == 0 || proxy.port == 65535)) {
        fail("proxy port out of range", text);
    }
    if (proxy.isValid() && (proxy.host.getLength() == 0 || text.find("@") != QDString::npos)) {
        fail("proxy without host or with user information", text);
    }
    return 0;
}
