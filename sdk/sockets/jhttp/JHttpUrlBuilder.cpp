#include "sockets/jhttp/JHttpUrlBuilder.h"

#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jhttp {

JHttpUrlBuilder::JHttpUrlBuilder(const char* hostText, uint16_t portNumber, const char* pathText,
                                 const char* fragmentText) {
    scheme = "http";
    host = QDString(hostText);
    port = portNumber;
    path = QDString(pathText);
    // The path field holds no leading "/" (a parsed one never does), while callers pass request
    // targets such as "/": kept, that slash would turn the resource into "//".
    if (path.charAt(0) == '/') {
        (void)path.remove(0, 1);  // the text is not empty, so the start is in bounds
    }
    fragment = QDString(fragmentText);
    valid = true;
}

JHttpUrlBuilder::JHttpUrlBuilder(jscheduler::IPV4 address, uint16_t portNumber, const char* pathText,
                                 const char* fragmentText)
    : JHttpUrlBuilder(jscheduler::JDnsUtil::ipv4ToString(address).c_str(), portNumber, pathText,
                      fragmentText) {}

JHttpUrlBuilder::JHttpUrlBuilder(const jscheduler::IPV6& address, uint16_t portNumber, const char* pathText,
                                 const char* fragmentText)
    : JHttpUrlBuilder(jscheduler::JDnsUtil::ipv6ToString(address).c_str(), portNumber, pathText,
                      fragmentText) {}

}  // namespace sockets::jhttp
