// Arbitrary bytes through the HTTP date parser. A date it accepts must come back unchanged after
// formatting it and parsing the formatted text again.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "qdrt/strings/QDString.h"
#include "qdrt/time/QDTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDString text;
    if (text.assign(reinterpret_cast<const char*>(data), size)._isQDResultError()) {
        return 0;
    }
    time_t seconds = 0;
    if (QDTime::parseHttpDate(text, seconds)._isQDResultError() || seconds == 0) {
        return 0;
    }
    QDString formatted;
    time_t again = 0;
    if (QDTime::formatHttpDate(seconds, false, formatted)._isQDResultError() ||
        QDTime::parseHttpDate(formatted, again)._isQDResultError() || again != seconds) {
        std::fprintf(stderr, "fuzz_http_date: %lld formatted as \"%s\" parses as %lld\n",
                     static_cast<long long>(seconds), formatted.c_str(), static_cast<long long>(again));
        std::abort();
    }
    return 0;
}
