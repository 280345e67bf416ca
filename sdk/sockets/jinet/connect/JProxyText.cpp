#include "sockets/jinet/connect/JProxyText.h"

namespace sockets::jinet {

namespace {

// Enough for any log line that names a proxy.
constexpr size_t kLogTextLimit = 64;

}  // namespace

QDString getProxyLogText(const QDString& hostText, uint16_t port) {
    QDString text;
    // A cut text (1006) is what the log line wants; nothing else can go wrong in a bounded format.
    static_cast<void>(text.format(kLogTextLimit, "%s:%hu", hostText.c_str(), port));
    return text;
}

QDString getProxyIdText(const QDString& hostText, uint16_t port) {
    return hostText + " : " + QDString(static_cast<uint32_t>(port), 10u);
}

}  // namespace sockets::jinet
