// A Mozilla-family browser's preferences: the text of the default profile's "prefs.js" (at most
// kMaxPrefsSize bytes of it), loaded once, and the value written after a key. The subclass finds the
// file. A local object of one sniff, used on its thread only.
#pragma once

#include <cstddef>

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JSettingsMozillaBase {
public:
    static constexpr size_t kMaxPrefsSize = 1024 * 1024;  // bytes read of prefs.js: 1 MiB

    virtual ~JSettingsMozillaBase() = default;

    // True at once when the text is loaded, else load.
    bool ensureLoaded();
    // Reads prefs.js anew; true when its text is not empty. Every failure is logged ("Could not find
    // a <name> profile", "Missing <name> preferences file <path>", "The <name> preferences file
    // <path> is empty", "Failed to open the <name> preferences file <path>"; the home folder in
    // paths written "$HOME"). Only a regular file is read, so a FIFO or device is missing at once.
    bool load();
    // The value after the first occurrence of key (callers end their keys in a double quote, so
    // that a key matches only where its own closing quote follows): after the blanks and commas
    // behind the key, a quoted text up to its closing quote or ")", else the text up to the next
    // blank, comma, quote or ")". False when the key is empty, nothing is loaded, the key does not
    // occur or the value has no end; value is then untouched.
    bool getValue(const char* key, QDString& value) const;

    // "Firefox" or "Netscape".
    virtual const char* getName() const = 0;

protected:
    // The full path of prefs.js; empty when none is found.
    virtual QDString _findPrefs() = 0;

private:
    QDString content_;  // the file's text up to its first zero byte; empty until loaded
};

}  // namespace sockets::jinet
