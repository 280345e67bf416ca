#include "sockets/jinet/utility/JUrlLogText.h"

#include <cctype>
#include <string>

namespace sockets::jinet {

namespace {

constexpr char kSchemeEnd[] = "://";
constexpr char kHidden[] = "(secure)";

// Where the authority starts: behind "<scheme>://" when the text opens with a scheme (a letter,
// then letters, digits, "+", "-" or "."), else at the start, so that a "://" further on never
// hides credentials in front of it.
size_t authorityStart(const std::string& text) {
    const size_t schemeEnd = text.find(kSchemeEnd);
    if (schemeEnd == std::string::npos || schemeEnd == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return 0;
    }
    for (size_t at = 1; at < schemeEnd; ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return 0;
        }
    }
    return schemeEnd + sizeof(kSchemeEnd) - 1;
}

}  // namespace

QDString getUrlLogText(const QDString& url) {
    const std::string text = url.c_str();
    const size_t start = authorityStart(text);
    const size_t end = text.find_first_of("/?#", start);
    const size_t at =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start).rfind('@');
    if (at == std::string::npos) {
        return url;
    }
    return QDString(text.substr(0, start) + kHidden + text.substr(start + at));
}

}  // namespace sockets::jinet
