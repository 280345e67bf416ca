// Arbitrary Set-Cookie values, one a line, through the parser and into one jar, then the "Cookie"
// header of the last host. A line "<host>\t<value>" changes the request host for itself and the lines
// after it (the first host is "app.site.test"). The header must never hold a control character, and
// the jar must keep within its limits and count its cookies right.
#include <cstdint>
#include <memory>
#include <string>

#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpSetCookieParser.h"
#include "comm/http/testing/FakeHttpCookieClock.h"
#include "comm/http/testing/HttpCookieManagerTestPeer.h"
#include "fuzz/FuzzCheck.h"

using comm::http::FakeHttpCookieClock;
using comm::http::HttpCookieManager;
using comm::http::HttpCookieManagerTestPeer;
using comm::http::HttpSetCookieParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto clock = std::make_shared<FakeHttpCookieClock>(comm::http::kCookieTestNow);
    HttpCookieManager jar(clock);
    std::string host = "app.site.test";
    const QDString path("/docs");
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::string line = input.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            host = line.substr(0, tab);
            line.erase(0, tab + 1);
        }
        HttpSetCookieParser parser(host.c_str(), path, clock);
        if (!parser.parse(line.c_str())._isQDResultError()) {
            static_cast<void>(jar.setCookie(parser.getCookieId(), parser.getCookieData(), true));
        }
        clock->advance(1);
    }

    QDString header;
    fuzz::check(!jar.getCookies(host.c_str(), path, true, true, header)._isQDResultError(),
                "getCookies fails");
    for (const char* p = header.c_str(); *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        fuzz::check(c >= 0x20 && c != 0x7F, "control character in the Cookie header");
    }
    const size_t stored = HttpCookieManagerTestPeer::storedCookies(jar);
    fuzz::check(stored == HttpCookieManagerTestPeer::recordedCookies(jar), "cookie count out of step");
    fuzz::check(stored <= HttpCookieManager::kMaxCookies, "jar beyond its limit");
    fuzz::check(HttpCookieManagerTestPeer::largestDomain(jar) <= HttpCookieManager::kMaxCookiesPerDomain,
                "domain beyond its limit");
    return 0;
}
