/*
 * Reads the service settings from the user defaults through one table. The table ties each key to
 * its fallback, its validator, its member field and a shape text for the log. The constructor
 * fills every field from the fallbacks, and load() replaces a field only with a text value that
 * its validator accepts, logging each reject without repeating it. printableLines() reports the
 * loaded values in table order, plus whether a client secret is set, without showing the secret.
 * The validators are plain character checks, except that bracketed IPv6 addresses go to inet_pton.
 */
#include "app/core/ServiceSettings.h"

#include <arpa/inet.h>

#include <optional>

#include "app/core/AppLog.h"

namespace app::core {

namespace {

constexpr char kClientSecretKey[] = "OAuthClientSecret";
constexpr size_t kMaxHostLength = 253;  // the longest DNS name

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetterOrDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A DNS name or an IPv4 address: labels of letters, digits and inner hyphens, joined by single dots.
bool isHostName(const std::string& name) {
    if (name.empty() || name.size() > kMaxHostLength) {
        return false;
    }
    size_t labelStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '.') {
            if (i == labelStart || name[labelStart] == '-' || name[i - 1] == '-') {
                return false;
            }
            labelStart = i + 1;
        } else if (!isLetterOrDigit(name[i]) && name[i] != '-') {
            return false;
        }
    }
    return true;
}

bool isPort(const std::string& digits) {
    // At most five digits keeps the sum far from overflow before the 65535 check. A leading zero
    // rejects "0" and padded forms such as "080", which leaves 1 to 65535.
    if (digits.empty() || digits.size() > 5 || digits[0] == '0') {
        return false;
    }
    unsigned long port = 0;
    for (const char c : digits) {
        if (!isDigit(c)) {
            return false;
        }
        port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    return port <= 65535;
}

// "host", "host:port", "[IPv6]" or "[IPv6]:port".
bool isHostAndPort(const std::string& value) {
    std::string host;
    std::optional<std::string> port;
    // For "[::1]:8443", the text "::1" goes to inet_pton and "8443" goes to isPort. "[]" gives an
    // empty address, which inet_pton rejects.
    if (!value.empty() && value[0] == '[') {
        const size_t close = value.find(']');
        if (close == std::string::npos) {
            return false;
        }
        const std::string address = value.substr(1, close - 1);
        in6_addr parsed{};
        if (::inet_pton(AF_INET6, address.c_str(), &parsed) != 1) {
            return false;
        }
        const std::string rest = value.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return false;
            }
            port = rest.substr(1);
        }
    } else {
        // The first colon splits the host from the port, so an unbracketed IPv6 address fails on
        // its host or its port. A trailing colon gives an empty port, which isPort rejects.
        const size_t colon = value.find(':');
        host = value.substr(0, colon);
        if (colon != std::string::npos) {
            port = value.substr(colon + 1);
        }
        if (!isHostName(host)) {
            return false;
        }
    }
    return !port || isPort(*port);
}

// The parts of a list of folders separated by ':', each as it stands.
std::vector<std::string> foldersOf(const std::string& value) {
    // Splitting never drops a part: "" gives one empty part, and "/a::/b" gives an empty middle
    // part, which isFolderList then rejects. At the last part the colon is npos, and substr takes
    // the rest of the text.
    std::vector<std::string> folders;
    size_t start = 0;
    for (;;) {
        const size_t colon = value.find(':', start);
        folders.push_back(value.substr(start, colon - start));
        if (colon == std::string::npos) {
            return folders;
        }
        start = colon + 1;
    }
}

// One or more absolute folders separated by ':'.
bool isFolderList(const std::string& value) {
    for (const std::string& folder : foldersOf(value)) {
        if (folder.empty() || folder[0] != '/') {
            return false;
        }
    }
    return true;
}

// Accepts any non-empty run of ASCII letters and digits; the length is not checked.
bool isClientIdentifier(const std::string& value) {
    if (value.empty()) {
        return false;
    }
    for (const char c : value) {
        if (!isLetterOrDigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// field points to a ServiceSettings member, so one loop can read or write every setting through
// the table.
struct ServiceSettings::Setting {
    const char* key;
    const char* fallback;
    std::string ServiceSettings::*field;
    bool (*valid)(const std::string& value);
    const char* shape;  // what a valid value looks like, for the log line
};

// Built once, on first use; its order is also the order of printableLines' output.
const std::vector<ServiceSettings::Setting>& ServiceSettings::settings() {
    static const std::vector<Setting> table = {
        {"ServiceAPIHost", "api.palvo.example", &ServiceSettings::apiHost_, isHostAndPort, "host[:port]"},
        {"ServiceContentHost", "content.palvo.example", &ServiceSettings::contentHost_, isHostAndPort,
         "host[:port]"},
        {"ServiceWebHost", "www.palvo.example", &ServiceSettings::webHost_, isHostAndPort, "host[:port]"},
        {"ServiceGlobalWebHost", "global.palvo.example", &ServiceSettings::globalWebHost_, isHostAndPort,
         "host[:port]"},
        {"ServiceShortLinkHost", "plv.palvo.example", &ServiceSettings::shortLinkHost_, isHostAndPort,
         "host[:port]"},
        {"ServiceAccountHost", "account.palvo.example", &ServiceSettings::accountHost_, isHostAndPort,
         "host[:port]"},
        {"SupportWebHost", "support.palvo.example", &ServiceSettings::supportWebHost_, isHostAndPort,
         "host[:port]"},
        // A placeholder of the registered identifier's shape: 32 letters and digits.
        {"OAuthClientID", "PalvoSchedulerClientIdentifier00", &ServiceSettings::clientID_, isClientIdentifier,
         "letters and digits"},
        // Where third-party programs go on this system.
        {"OutlookApplicationFolders", "/opt", &ServiceSettings::outlookFolders_, isFolderList,
         "absolute folders separated by ':'"},
    };
    return table;
}

// Fills every field from its fallback, so a default-built object can be used without loading.
ServiceSettings::ServiceSettings() {
    for (const Setting& setting : settings()) {
        this->*setting.field = setting.fallback;
    }
}

std::vector<std::string> ServiceSettings::outlookApplicationFolders() const {
    return foldersOf(outlookFolders_);
}

ServiceSettings ServiceSettings::load(const platform::defaults::UserDefaults& defaults) {
    ServiceSettings loaded;
    for (const Setting& setting : settings()) {
        // A missing key keeps the fallback silently. A value that is not text, or text its
        // validator rejects, keeps the fallback and logs only the key, the expected shape and the
        // fallback.
        const std::optional<platform::prefs::PrefValue> value = defaults.object(setting.key);
        if (!value) {
            continue;
        }
        const std::string* text = value->asText();
        if (text != nullptr && setting.valid(*text)) {
            loaded.*setting.field = *text;
        } else {
            // The value is not repeated: a user part may hold a password.
            AppLog::write("Setting %s is not %s; using the default %s", setting.key, setting.shape,
                          setting.fallback);
        }
    }
    return loaded;
}

std::vector<std::string> ServiceSettings::printableLines(const platform::defaults::UserDefaults& defaults) {
    // Goes through load(), so invalid settings also log here, and the printed values are the ones
    // actually in use.
    const ServiceSettings loaded = load(defaults);
    std::vector<std::string> lines;
    for (const Setting& setting : settings()) {
        lines.push_back(std::string(setting.key) + ": " + loaded.*setting.field);
    }
    const std::optional<platform::prefs::PrefValue> secret = defaults.object(kClientSecretKey);
    // An empty text counts as not set, and the secret's value never enters a line.
    const bool set = secret && secret->asText() != nullptr && !secret->asText()->empty();
    lines.push_back(std::string(kClientSecretKey) + ": " + (set ? "(secure)" : "(not set)"));
    return lines;
}

}  // namespace app::core
