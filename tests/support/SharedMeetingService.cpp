#include "tests/support/SharedMeetingService.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qdtest {

namespace {

// The environment's proxy settings, in both spellings.
constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                           "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

std::unique_ptr<MeetingServiceProcess> startShared() {
    auto service = std::make_unique<MeetingServiceProcess>();
    if (!service->start()) {
        std::fprintf(stderr, "The meeting-service stand-in did not start:\n%s\n",
                     service->process().output().c_str());
        return nullptr;
    }
    ::setenv("SSL_CERT_FILE", service->trustBundle().c_str(), 1);
    for (const char* name : kProxyVariables) {
        ::unsetenv(name);
    }
    // The desktop's proxy settings then read as their defaults: no proxy.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    return service;
}

}  // namespace

MeetingServiceProcess* sharedMeetingService() {
    static const std::unique_ptr<MeetingServiceProcess> service = startShared();
    return service.get();
}

}  // namespace qdtest
