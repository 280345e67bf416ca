/*
 * Answers public-suffix queries either through a libpsl context or, when none is loaded, through a
 * set of built-in entries parsed from one newline-separated string. Both queries first pass the
 * name through normalize, which lower-cases it as UTF-8 and turns away malformed names and IP
 * addresses. Only then do they consult libpsl or fallbackSuffix. The static queries go to one list
 * per process, built from the installed source on first call.
 */
#include "comm/http/PublicSuffixList.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

namespace {

// The stand-in when no list loads: one entry a line.
constexpr const char kBuiltInEntries[] =
    "at\nau\ncom.au\nnet.au\nbe\nbiz\nbr\ncom.br\nca\nch\ncn\ncom.cn\nnet.cn\ncom\ncn.com\ncz\nde\ndk\nes\n"
    "com.es\neu\nfi\nfr\ngr\nhk\ncom.hk\nhu\nie\nil\nco.il\nin\nco.in\ninfo\nis\nit\njp\nkr\nco.kr\nlt\n"
    "lu\nlv\nmobi\nms\nmx\ncom.mx\nmy\ncom.my\nname\nne\nnet\nnl\nno\nnz\nco.nz\nnet.nz\norg.nz\norg\nph\n"
    "com.ph\npl\npt\ncom.pt\nro\nru\nse\nsg\ncom.sg\nsk\ntc\nth\nco.th\ntv\ntw\ncom.tw\nuk\nco.uk\norg.uk\n"
    "us\nvg\nvn\ncom.vn\nza\nco.za";

// Splits text at each '\n' into a set, dropping one trailing '\r' per line and every empty line;
// the terminating NUL ends the last line, so "a\n\nb" gives {a, b}.
std::set<std::string> parseEntries(const char* text) {
    std::set<std::string> entries;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                entries.insert(line);
            }
            line.clear();
            if (*p == '\0') {
                return entries;
            }
        } else {
            line += *p;
        }
    }
}

}  // namespace

// With kInstalled the context comes from psl_latest. With kFallback, or when that gives null, the
// built-in entries are parsed, and only a failed installed load is logged.
PublicSuffixList::PublicSuffixList(Source source)
    : psl_(source == Source::kInstalled ? psl_latest(nullptr) : nullptr) {
    if (psl_ != nullptr) {
        return;
    }
    entries_ = parseEntries(kBuiltInEntries);
    if (source == Source::kInstalled) {
        QD_ERROR_OCCURRED(QDError::eNotFound)
            .logError("No public-suffix list could be loaded; %zu built-in entries stand in",
                      entries_.size());
    }
}

PublicSuffixList::~PublicSuffixList() {
    psl_free(psl_);
}

bool PublicSuffixList::isPublicSuffix(const char* name) {
    return processList().isSuffix(name);
}

QDString PublicSuffixList::registrableDomain(const char* name) {
    return processList().registrable(name);
}

// A bracketed form such as "[::1]" is stripped to "::1" first; the 16-byte buffer fits either
// family, and inet_pton returns 1 only on a full parse.
bool PublicSuffixList::isIpAddress(const char* name) {
    std::string bare = name != nullptr ? name : "";
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    unsigned char address[16];
    return inet_pton(AF_INET, bare.c_str(), address) == 1 || inet_pton(AF_INET6, bare.c_str(), address) == 1;
}

bool PublicSuffixList::isSuffix(const char* name) const {
    std::string lower;
    bool ip = false;
    if (!normalize(name, lower, ip)) {
        // Malformed names count as public, IP addresses do not.
        return !ip;
    }
    if (psl_ != nullptr) {
        return psl_is_public_suffix2(psl_, lower.c_str(), PSL_TYPE_ANY) != 0;
    }
    // Public exactly when the longest matching entry, or else the last label, is the whole name.
    return fallbackSuffix(lower) == lower;
}

QDString PublicSuffixList::registrable(const char* name) const {
    std::string lower;
    bool ip = false;
    if (!normalize(name, lower, ip)) {
        return QDString();
    }
    if (psl_ != nullptr) {
        const char* found = psl_registrable_domain(psl_, lower.c_str());
        return QDString(found != nullptr ? found : "");
    }
    const std::string suffix = fallbackSuffix(lower);
    if (suffix == lower) {
        return QDString();
    }
    // One more label in front of the suffix.
    const size_t labelEnd = lower.size() - suffix.size() - 1;
    // Example: "a.b.co.uk" has suffix "co.uk", so labelEnd is 3 (the dot before it), the previous
    // dot is at 1 and the result is "b.co.uk"; labelEnd is at least 1 because normalize rejects a
    // leading dot.
    const size_t dot = lower.rfind('.', labelEnd - 1);
    return QDString(lower.substr(dot == std::string::npos ? 0 : dot + 1).c_str());
}

const PublicSuffixList& PublicSuffixList::processList() {
    // A function-local static, built once on the first call even when several threads arrive
    // together, and kept until process exit.
    static const PublicSuffixList list(Source::kInstalled);
    return list;
}

bool PublicSuffixList::normalize(const char* name, std::string& lower, bool& ip) {
    ip = false;
    if (name == nullptr || *name == '\0') {
        return false;
    }
    char* lowered = nullptr;
    if (psl_str_to_utf8lower(name, "utf-8", nullptr, &lowered) != PSL_SUCCESS) {
        return false;
    }
    lower = lowered;
    // The lowered copy is allocated by libpsl and released as soon as it has been copied.
    psl_free_string(lowered);
    if (isIpAddress(lower.c_str())) {
        ip = true;
        return false;
    }
    // Empty labels: at the front, at the end or between two dots.
    return !lower.empty() && lower.front() != '.' && lower.back() != '.' &&
           lower.find("..") == std::string::npos;
}

std::string PublicSuffixList::fallbackSuffix(const std::string& name) const {
    // Tries the whole name, then each shorter tail after a dot, so the first hit is the longest
    // listed suffix: for "x.cn.com", "cn.com" matches before "com".
    for (size_t start = 0; start != std::string::npos;) {
        std::string candidate = name.substr(start);
        if (entries_.count(candidate) != 0) {
            return candidate;
        }
        const size_t dot = name.find('.', start);
        start = dot == std::string::npos ? dot : dot + 1;
    }
    // No entry matched, so the last label alone counts: "x.y.test" gives "test".
    const size_t lastDot = name.rfind('.');
    return lastDot == std::string::npos ? name : name.substr(lastDot + 1);
}

}  // namespace comm::http
