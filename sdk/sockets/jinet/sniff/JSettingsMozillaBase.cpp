/*
 * Loads a Mozilla prefs.js that the subclass locates, then pulls values out of its text by plain
 * substring search rather than by parsing. load clears the old text first, so a failed reload
 * leaves nothing loaded. getValue only ever sees what the last successful load kept.
 */
#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/file/QDDirectory.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/utility/JRegularFile.h"

namespace sockets::jinet {

bool JSettingsMozillaBase::ensureLoaded() {
    // Empty text counts as not loaded, so every call retries a file that loaded empty.
    return content_.isEmpty() != QDStatus::eYes || load();
}

bool JSettingsMozillaBase::load() {
    // Cleared before the lookup so that any failure below leaves nothing loaded.
    content_.clear();
    const QDString path = _findPrefs();
    if (path.isEmpty() == QDStatus::eYes) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Could not find a %s profile", getName());
        return false;
    }
    const QDString masked = QDDirectory::maskHomeDirectory(path);
    std::string text;
    uint64_t size = 0;
    const QDResult read = readRegularFile(path, kMaxPrefsSize, text, size);
    // Not found differs from other read errors only in the log message; both fail the load.
    if (read.getCode() == QDError::eNotFound) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Missing %s preferences file %s", getName(),
                      masked.c_str());
        return false;
    }
    if (read._isQDResultError()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Failed to open the %s preferences file %s",
                      getName(), masked.c_str());
        return false;
    }
    // Reports a file with no bytes at all. A file whose first byte is zero gets past this check
    // and fails silently below.
    if (size == 0) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "The %s preferences file %s is empty", getName(),
                      masked.c_str());
        return false;
    }
    // Copying through c_str stops at the first zero byte. A file that starts with one therefore
    // loads as empty and returns false with no message.
    content_ = text.c_str();
    return content_.isEmpty() != QDStatus::eYes;
}

bool JSettingsMozillaBase::getValue(const char* key, QDString& value) const {
    if (key == nullptr || key[0] == '\0' || content_.isEmpty() == QDStatus::eYes) {
        return false;
    }
    const size_t found = content_.find(key);
    if (found == QDString::npos) {
        return false;
    }
    // Skips the blanks and comma after the key. With key a" in user_pref("a", "x"), the scan lands
    // on the opening quote of "x".
    size_t start = content_.findFirstNotOf(" ,", found + std::strlen(key));
    if (start == QDString::npos) {
        return false;
    }
    size_t end = QDString::npos;
    if (content_.charAt(start) == '"') {
        ++start;
        // A quoted value ends at the next quote or ')'. Empty quotes give an empty value, and a
        // quote that never closes gives npos and false.
        end = content_.findFirstOf("\")", start);
    } else {
        // An unquoted value ends at a blank, comma, quote or ')', so 3128); gives 3128 and "word
        // more" gives word.
        end = content_.findFirstOf(" ,\")", start);
    }
    if (end == QDString::npos) {
        return false;
    }
    // end is at least start in both branches, so the length never underflows; it is zero for empty
    // quotes.
    value = content_.substr(start, end - start);
    return true;
}

}  // namespace sockets::jinet
