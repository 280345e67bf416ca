// Arbitrary bytes as a downloaded proxy script, read the way the script parser reads a body: as an
// INS file (proxy keys and the further script address) or scanned as PAC text. Every proxy reported
// has a host and a port, and no host holds a character that ends an entry, nor an "@".
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "sockets/jinet/sniff/IScriptProcessorListener.h"
#include "sockets/jinet/sniff/JScriptParser.h"

using fuzz::check;
using sockets::jinet::IScriptProcessorListener;
using sockets::jinet::JProxyHostPort;
using sockets::jinet::JScriptParser;

namespace {

class CheckingListener : public IScriptProcessorListener {
public:
    void handleScriptStarted() override {}
    void handleScriptCompleted() override {}
    void handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) override {
        const std::string host = proxy.host.c_str();
        check(!host.empty(), "a proxy without host");
        check(proxy.port != 0, "a proxy without port");
        check(host.find_first_of(" \t\r\n") == std::string::npos, "a host holds a blank");
        check(host.find('@') == std::string::npos, "a host holds user information");
        check(proxy.kind == 1 || proxy.kind == 2, "a proxy of another kind");
        check(delta == 0 || delta == -5 || delta == -20 || delta == -25, "a delta of no rule");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    CheckingListener listener;
    if (JScriptParser::isIns(lower)) {
        JScriptParser::parseInsProxies(text, lower, &listener);
        std::string url;
        if (JScriptParser::findInsRedirect(text, lower, url)) {
            check(!url.empty() && url.find_first_of(" \t\r\n") == std::string::npos,
                  "a redirect with a blank");
        }
    } else {
        JScriptParser::scanPac(text, lower, "proxy", 1, -20, &listener);
        JScriptParser::scanPac(text, lower, "socks", 2, -25, &listener);
    }
    return 0;
}
