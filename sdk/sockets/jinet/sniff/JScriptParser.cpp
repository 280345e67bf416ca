/*
 * Reads proxy addresses out of a downloaded proxy script without running it. start checks the
 * script address, resets the per-task redirect count and https flag, and starts the download,
 * which calls back into the completion, failure, cancel and redirect handlers on this object. A
 * completed body is copied and lower-cased byte for byte, so offsets in both copies match. It is
 * then either read as an INS file (proxy keys, then at most one further script address, which
 * starts a new download in the same task) or scanned as PAC text for PROXY and SOCKS entries
 * outside comments. Each proxy found goes to the listener with the delta of the table entry it
 * came from, and the completion and failure handlers end in finish() unless an INS redirect
 * started another download.
 */
#include "sockets/jinet/sniff/JScriptParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JHttpUrlParser.h"
#include "sockets/jhttp/JProxyUrlParser.h"
#include "sockets/jhttp/JProxyUserInfo.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/utility/JUrlLogText.h"

namespace sockets::jinet {

namespace {

// The INS proxy keys' words, in the order they are read, with the kind and level delta of each.
struct InsKey {
    // Lower-case word: for INS it is formatted into the key "<word>_proxy_server", for PAC it is
    // searched for as it stands.
    const char* word;
    uint32_t kind;
    // Handed unchanged to handleScriptProxy with each proxy found through this entry; an INS socks
    // key reports -5, for example, and a PAC SOCKS entry reports -25.
    int32_t delta;
};
// This order is the order in which the listener hears INS proxies: http, then secure, then socks,
// whatever their order in the file.
constexpr InsKey kInsKeys[] = {
    {"http", eProxyHttp, 0},
    {"secure", eProxyHttp, 0},
    {"socks", eProxySocks, -5},
};
// What the PAC scan looks for, in this order.
constexpr InsKey kPacWords[] = {
    {"proxy", eProxyHttp, -20},
    {"socks", eProxySocks, -25},
};
// A formatted INS key ("%s_proxy_server") is cut to this many characters.
constexpr size_t kMaxKeyLength = 32;

// Lowering byte by byte keeps the length and each byte's offset, which findValue and scanPac rely
// on to cut values out of the original text at positions found in the copy. The unsigned char cast
// keeps tolower defined for bytes above 127.
std::string lowerCopy(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// text with its script comments ("//" to the line's end, "/*" to "*/") turned into blanks, line
// ends kept, so that every other byte keeps its place: a proxy written in a comment is none the
// script uses. Quoted texts ('', "", ``, with backslash escapes) are kept whole, since an address
// such as "http://a" holds no comment.
std::string blankComments(const std::string& text) {
    std::string code(text);
    // '\0' while outside quoted text, else the quote character that opened it.
    char quote = '\0';
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quote != '\0') {
            // A backslash skips the next byte, so \' inside '...' does not close the quote.
            if (c == '\\') {
                ++i;
            } else if (c == quote || c == '\n') {
                // A line end also closes an unclosed quote, so a quote never reaches past its
                // line.
                quote = '\0';
            }
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            quote = c;
            continue;
        }
        if (c != '/' || i + 1 >= code.size() || (code[i + 1] != '/' && code[i + 1] != '*')) {
            continue;
        }
        const bool block = code[i + 1] == '*';
        const size_t found = block ? code.find("*/", i + 2) : code.find('\n', i);
        // A comment left unclosed runs to the end of the text.
        const size_t end = found == std::string::npos ? code.size() : found + (block ? 2 : 0);
        for (size_t j = i; j < end; ++j) {
            if (code[j] != '\n') {
                code[j] = ' ';
            }
        }
        // The loop's ++i then resumes at end, which for a line comment is the '\n' itself; end is
        // always past i, so this cannot underflow.
        i = end - 1;
    }
    return code;
}

// Whether url names the https scheme (in any letter case).
bool isHttpsUrl(const std::string& url) {
    return lowerCopy(url.substr(0, 8)) == "https://";
}

// A proxy of kind read from entry as host, ":" and port; false when entry is no such text.
bool readProxy(const std::string& entry, uint32_t kind, JProxyHostPort& proxy) {
    // An entry holding user information is dropped before it is parsed and is logged without its
    // text, so its credentials reach neither this log line nor the listener.
    if (jhttp::JProxyUserInfo::isIn(QDString(entry))) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "JScriptParser: a proxy entry is skipped: it holds user information (\"@\")");
        return false;
    }
    // The host-and-port rules are JProxyUrlParser's; the tests expect "p6" without a port, "[]:08"
    // and "[ ]:80" to be rejected.
    const jhttp::JProxyUrlParser parsed{QDString(entry)};
    if (!parsed.isValid()) {
        return false;
    }
    // proxy is written only on success.
    proxy = JProxyHostPort(kind, parsed.host, parsed.port);
    return true;
}

}  // namespace

// The download is made first. Its failure is returned as it is, and out keeps its old value.
QDResult JScriptParser::create(std::shared_ptr<JScriptParser>& out) {
    std::unique_ptr<JScriptDownload> download;
    QD_RETURN_IF_ERROR(JScriptDownload::create(download));
    // nothrow new turns an allocation failure into nullptr, which is reported below as eNoMemory.
    std::shared_ptr<JScriptParser> parser(new (std::nothrow) JScriptParser(std::move(download)));
    if (parser == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(parser);
    return QDError::eNoError;
}

JScriptParser::JScriptParser(std::unique_ptr<JScriptDownload> download) : download_(std::move(download)) {
    QD_REQUIRE(download_ != nullptr);
    // The download reports both data and redirect events back to this object. It is owned through
    // download_, so it is destroyed together with the object it calls.
    download_->setListeners(this, this);
}

void JScriptParser::setConfig(JInetConfig* config) {
    download_->setConfig(config);
}

void JScriptParser::start(jscheduler::IScheduler* scheduler) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: enter, scriptUrl=%s",
                  getUrlLogText(getScriptUrl()).c_str());
    // Kept for INS redirects, which start later downloads from inside the completion handler.
    scheduler_ = scheduler;
    // Per-task state is reset here, so each start begins with a full redirect budget and an https
    // flag taken from the new address.
    insRedirects_ = 0;
    secureChain_ = isHttpsUrl(getScriptUrl().c_str());
    // The listener hears "started" before the address is checked, so an invalid address still
    // gives started and then completed.
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptStarted();
    }
    if (!prepareRequest(getScriptUrl())) {
        finish();
        return;
    }
    startDownload(getScriptUrl());
}

void JScriptParser::cancel() {
    // Completion is reported to the listener directly here, not through finish().
    download_->cancel();
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptCompleted();
    }
}

void JScriptParser::handleHttpCompleted(const jhttp::JHttpResponse&,
                                        const std::shared_ptr<QDMemBlock>& body) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: download success");
    // Copied out: a further download reuses the block.
    const std::string text(reinterpret_cast<const char*>(body->getData()), body->getSize());
    // Reset before parsing, because an INS redirect below prepares and starts the next download on
    // this same object.
    download_->reset();
    const std::string lower = lowerCopy(text);
    const std::shared_ptr<IScriptProcessorListener> listener = getListener();
    // An INS file is never also scanned as PAC, even when its redirect is missing or refused.
    if (isIns(lower)) {
        // The file's own proxies are reported before its redirect is tried, so they count even
        // when the redirect is refused.
        parseInsProxies(text, lower, listener.get());
        std::string url;
        if (findInsRedirect(text, lower, url)) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: INS redirect: %s",
                          getUrlLogText(url).c_str());
            // true means another download now runs in this task, so finish() has to wait for that
            // download's handlers.
            if (redirectIns(url)) {
                return;
            }
        }
    } else if (pacScanAllowed_) {
        // Scanning in kPacWords order reports every PROXY entry before any SOCKS entry: "SOCKS
        // a:1; PROXY b:2" reports b:2 first, then a:1.
        for (const InsKey& word : kPacWords) {
            scanPac(text, lower, word.word, word.kind, word.delta, listener.get());
        }
    }
    finish();
}

// A failure ends the task without scanning the body. Proxies already reported by earlier INS files
// in the chain stay reported.
void JScriptParser::handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse&) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: download failed: %s",
                  result.getText());
    download_->reset();
    finish();
}

void JScriptParser::handleHttpCancelled() {
    // The task completes with no proxies from this download.
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: download timeout");
    download_->reset();
    finish();
}

void JScriptParser::handleRedirect(const QDString& location, uint32_t status) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: HTTP redirect, code=%d, url=%s",
                  static_cast<int>(status), getUrlLogText(location).c_str());
    // The coordinator refuses a redirect back to http; one onto https binds the rest of the chain.
    secureChain_ = secureChain_ || isHttpsUrl(location.c_str());
    prepareRequest(location);
}

// Only logs: no state changes here, and the task is not finished here.
void JScriptParser::handleRedirectLimit() {
    QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "JScriptParser: HTTP redirect limit reached");
}

bool JScriptParser::isIns(const std::string& lower) {
    // Either section header anywhere in the text makes it INS, so a PAC script that contains
    // "[proxy]" is parsed as INS and not scanned.
    return lower.find("[url]") != std::string::npos || lower.find("[proxy]") != std::string::npos;
}

bool JScriptParser::findValue(const std::string& text, const std::string& lower, const char* key,
                              std::string& value) {
    // Only the first occurrence of key counts; a later one is never tried. The search runs on
    // lower, so key must be lower case.
    const size_t at = lower.find(key);
    if (at == std::string::npos) {
        return false;
    }
    const size_t afterKey = at + std::char_traits<char>::length(key);
    const size_t begin = lower.find_first_not_of(" \t=", afterKey);
    // begin == afterKey means no separator byte followed the key, as in
    // "http_proxy_serverwp:8080"; npos means that only separators were left.
    if (begin == afterKey || begin == std::string::npos) {
        return false;
    }
    // Example: for "Secure_Proxy_Server = sec:8443\r\n", begin is at the 's' of sec and end is at
    // '\r', so value is "sec:8443", read from text to keep its case.
    const size_t end = lower.find_first_of(" \t\r\n", begin);
    if (end == begin) {
        // The separator runs to the end of the line: an empty value is no value.
        return false;
    }
    value = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

void JScriptParser::parseInsProxies(const std::string& text, const std::string& lower,
                                    IScriptProcessorListener* listener) {
    // A null listener skips the whole parse, so nothing is logged either.
    if (listener == nullptr) {
        return;
    }
    for (const InsKey& key : kInsKeys) {
        char name[kMaxKeyLength + 1];
        // The longest formatted key, "secure_proxy_server" with 19 characters, fits well inside
        // the 32-character cut.
        std::snprintf(name, sizeof(name), "%s_proxy_server", key.word);
        std::string value;
        JProxyHostPort proxy;
        if (!findValue(text, lower, name, value) || !readProxy(value, key.kind, proxy)) {
            continue;
        }
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: INS PROXY(%s): %s", key.word,
                      proxy.toString().c_str());
        listener->handleScriptProxy(proxy, key.delta);
    }
}

bool JScriptParser::findInsRedirect(const std::string& text, const std::string& lower, std::string& url) {
    // The js key wins even when autoconfigurl comes first in the file; a js key with an empty
    // value falls back to autoconfigurl.
    return findValue(text, lower, "autoconfigjsurl", url) || findValue(text, lower, "autoconfigurl", url);
}

void JScriptParser::scanPac(const std::string& script, const std::string& scriptLower, const char* word,
                            uint32_t kind, int32_t delta, IScriptProcessorListener* listener) {
    // Both copies are blanked the same way, and lowering changes no slash, star, quote, backslash
    // or line end, so their offsets still match. The blanking is redone on each call, which means
    // once per scanned word.
    const std::string text = blankComments(script);
    const std::string lower = blankComments(scriptLower);
    const size_t wordLength = std::char_traits<char>::length(word);
    size_t from = 0;
    for (;;) {
        const size_t at = lower.find(word, from);
        if (at == std::string::npos) {
            return;
        }
        const size_t afterWord = at + wordLength;
        // The word must be followed by whitespace but may end a longer word: "noproxy h1:81"
        // counts, while "PROXY:p3:80" and "proxyx" do not.
        if (afterWord >= lower.size() || std::isspace(static_cast<unsigned char>(lower[afterWord])) == 0) {
            from = afterWord;
            continue;
        }
        // Example: "PROXY  \tp5:8000" skips the two spaces and the tab and starts the entry at
        // 'p'.
        const size_t begin = lower.find_first_not_of(" \t", afterWord);
        if (begin == std::string::npos) {
            return;
        }
        // An entry ends at ';', a blank or a line end. A closing quote stays in the entry: in
        // "PROXY p2:3128\";" the entry is p2:3128 followed by the quote, and the tests expect the
        // port to be read up to that quote.
        const size_t end = lower.find_first_of("; \t\r\n", begin);
        const std::string entry =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        JProxyHostPort proxy;
        // A rejected entry is passed over (logged only when it holds user information), and the
        // scan goes on.
        if (readProxy(entry, kind, proxy)) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: PAC PROXY(%s): %s", word,
                          proxy.toString().c_str());
            if (listener != nullptr) {
                listener->handleScriptProxy(proxy, delta);
            }
        }
        if (end == std::string::npos) {
            return;
        }
        // Resuming at end means each entry is read only once.
        from = end;
    }
}

bool JScriptParser::prepareRequest(const QDString& url) {
    const jhttp::JHttpUrlParser parsed(url);
    // An invalid address is logged through getUrlLogText, which the tests expect to mask user and
    // password.
    if (!parsed.isValid()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Invalid URL for proxy script: %s",
                      getUrlLogText(url).c_str());
        return false;
    }
    download_->prepare(parsed);
    return true;
}

bool JScriptParser::redirectIns(const std::string& url) {
    // The limit is checked before the address. With kMaxInsRedirects at 4, the first file and four
    // redirects are fetched, and the fifth file's address is refused here.
    if (insRedirects_ >= kMaxInsRedirects) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "JScriptParser: INS redirect limit reached");
        return false;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptParser: INS redirect, url=%s",
                  getUrlLogText(url).c_str());
    // A script named by a file that came over verified TLS would otherwise come in clear, where
    // anybody on the way could choose the proxies.
    if (secureChain_ && !isHttpsUrl(url)) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "JScriptParser: INS redirect from https to http refused, url=%s",
                      getUrlLogText(url).c_str());
        return false;
    }
    // The counter is raised only after the address proves valid, so an invalid address uses up no
    // redirect.
    if (!prepareRequest(QDString(url))) {
        return false;
    }
    ++insRedirects_;
    download_->reset();
    startDownload(QDString(url));
    return true;
}

void JScriptParser::startDownload(const QDString& url) {
    // getRemainingTime is the task's time left, so every download of an INS chain draws on one
    // shared deadline.
    download_->start(url, scheduler_, getRemainingTime());
}

}  // namespace sockets::jinet
