// Arbitrary text as proxy settings: the first line as a proxy variable's address, the rest as a
// proxy list saved by an earlier discovery run. An address either is refused or gives a host without
// credentials; every saved proxy reported has a port in 1-65535.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/proxyconfig/EnvironmentProxies.h"
#include "sockets/jinet/sniff/IProxyResolver.h"
#include "sockets/jinet/sniff/JRegistrySniffer.h"

using fuzz::check;

namespace {

class CheckingResolver : public sockets::jinet::IProxyResolver {
public:
    void addProxy(const sockets::jinet::JProxyHostPort& proxy, const sockets::jinet::JSpecRank& rank,
                  const sockets::jinet::JDetectionFlags& flags) override {
        check(proxy.port != 0, "a saved proxy with port 0");
        check(rank.level == 80 && rank.count == 1, "a saved proxy's rank");
        check(flags.word0 == sockets::jinet::JDetectionFlags::eSourceRegistry, "a saved proxy's source");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = text.find('\n');
    const std::string address = text.substr(0, lineEnd);

    platform::proxyconfig::ProxyScheme scheme = platform::proxyconfig::ProxyScheme::kHttp;
    platform::proxyconfig::ProxyServer server;
    bool userInfoLeftOut = false;
    if (platform::proxyconfig::parseProxyAddress(address, scheme, server, userInfoLeftOut)) {
        check(!server.host.empty(), "an address with an empty host");
        check(server.host.find('@') == std::string::npos, "credentials left in the host");
        check(server.port >= 0 && server.enabled, "a parsed address's port or switch");
    }

    if (lineEnd != std::string::npos) {
        CheckingResolver resolver;
        const auto sniffer = std::make_shared<sockets::jinet::JRegistrySniffer>();
        sniffer->setResolver(&resolver);
        sniffer->parseProxyList(QDString(text.substr(lineEnd + 1)), 1);
    }
    return 0;
}
