#include "sockets/jinet/sniff/JPacResult.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JProxyUserInfo.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

namespace {

constexpr char kBlanks[] = " \t\r\n";
constexpr int32_t kSocksDelta = -5;  // levels

struct Keyword {
    const char* word;
    uint32_t kind;
    int32_t delta;
};
constexpr Keyword kKeywords[] = {
    {"PROXY", eProxyHttp, 0},
    {"HTTP", eProxyHttp, 0},
    {"SOCKS", eProxySocks, kSocksDelta},
    {"SOCKS4", eProxySocks, kSocksDelta},
    {"SOCKS5", eProxySocks, kSocksDelta},
};

// A proxy reached over TLS: the word of the entries that are skipped.
constexpr char kTlsProxyWord[] = "HTTPS";
// A skipped entry's target is logged up to this many bytes.
constexpr size_t kMaxLoggedTarget = 256;

// Port text of decimal digits only, from 1 to 65535.
bool readPort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long value = std::stoul(text);
    if (value < 1 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// A host holds no control character: a NUL would end the text early, and no name holds one. Nor
// does it hold user information.
bool isHostName(const std::string& host) {
    return std::none_of(host.begin(), host.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }) &&
           !jhttp::JProxyUserInfo::isIn(QDString(host));
}

// word is keyword in any case; a NUL inside word makes it another word.
bool isKeyword(const std::string& word, const char* keyword) {
    return word.size() == std::strlen(keyword) && ::strncasecmp(word.data(), keyword, word.size()) == 0;
}

// "host:port" or "[v6]:port".
bool readHostPort(const std::string& text, std::string& host, uint16_t& port) {
    size_t colon = 0;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return false;
        }
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos) {
            return false;
        }
        host = text.substr(0, colon);
    }
    return !host.empty() && isHostName(host) && readPort(text.substr(colon + 1), port);
}

}  // namespace

std::vector<JPacResultEntry> JPacResult::parse(const std::string& answer) {
    std::vector<JPacResultEntry> entries;
    size_t from = 0;
    while (from <= answer.size()) {
        size_t end = answer.find(';', from);
        if (end == std::string::npos) {
            end = answer.size();
        }
        const std::string item = answer.substr(from, end - from);
        from = end + 1;
        const size_t wordBegin = item.find_first_not_of(kBlanks);
        if (wordBegin == std::string::npos) {
            continue;
        }
        const size_t wordEnd = std::min(item.find_first_of(kBlanks, wordBegin), item.size());
        const std::string word = item.substr(wordBegin, wordEnd - wordBegin);
        const size_t targetBegin = item.find_first_not_of(kBlanks, wordEnd);
        if (targetBegin == std::string::npos) {
            continue;
        }
        const size_t targetEnd = std::min(item.find_first_of(kBlanks, targetBegin), item.size());
        if (isKeyword(word, kTlsProxyWord)) {
            // The target is outside input: logged only as far as its first control character, and never
            // with user information, which may hold a password.
            const size_t at = item.rfind('@', targetEnd - 1);
            const size_t shownBegin = at != std::string::npos && at >= targetBegin ? at + 1 : targetBegin;
            const std::string target = item.substr(shownBegin, targetEnd - shownBegin);
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                          "JPacResult: HTTPS proxy %.*s skipped: no TLS to a proxy",
                          static_cast<int>(std::min<size_t>(target.size(), kMaxLoggedTarget)),
                          target.c_str());
            continue;
        }
        for (const Keyword& keyword : kKeywords) {
            if (!isKeyword(word, keyword.word)) {
                continue;
            }
            const std::string target = item.substr(targetBegin, targetEnd - targetBegin);
            std::string host;
            uint16_t port = 0;
            if (jhttp::JProxyUserInfo::isIn(QDString(target))) {
                QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                              "JPacResult: %s proxy skipped: it holds user information (\"@\")",
                              keyword.word);
            } else if (readHostPort(target, host, port)) {
                entries.push_back({JProxyHostPort(keyword.kind, QDString(host), port), keyword.delta});
            }
            break;
        }
    }
    return entries;
}

}  // namespace sockets::jinet
