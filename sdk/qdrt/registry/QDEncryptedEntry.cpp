/*
 * Enciphers each value with a QDLegacyCrypto before handing its stored form to QDClearEntry, and
 * deciphers what QDClearEntry returns on each read. The constructor makes the crypto from the
 * caller's key text or, when that is empty, from getSystemBoundKey. That function builds the
 * machine-bound text once, under a process-wide lock, from the first hardware address (or a
 * fallback text) plus a suffix; both fixed texts can be replaced by checked settings read through
 * keySetting. Every value operation checks the crypto first, so an entry whose crypto failed
 * answers with a bad-state result. copyValue opens two such entries and passes one value through
 * the matching typed read and write.
 */
#include "qdrt/registry/QDEncryptedEntry.h"

#include <cstdint>
#include <list>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/QDLegacyCrypto.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/platform/QDHardwareInfo.h"
#include "qdrt/registry/QDRegMultiString.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDMutexLock.h"

using kelcrypto::openssl::QDLegacyCrypto;

namespace {

// Where an administrator may replace the fixed texts of the machine-bound key: for all users and hosts.
constexpr char kKeySettingsPath[] = "com.harlow/MachineKey";
constexpr TEntry kKeySettingsScope = 2;
constexpr char kFallbackSetting[] = "Fallback";
constexpr char kSuffixSetting[] = "Suffix";
// The built-in texts. Values protected under one pair of texts cannot be read under another.
constexpr char kBuiltInFallback[] = "nomacaddress";
constexpr char kBuiltInSuffix[] = "Qd#Settings!Key7";
constexpr uint64_t kFallbackLength = 12;  // lower-case letters, standing for the 12 digits of an address
constexpr uint64_t kSuffixLength = 16;    // printable ASCII characters

// The machine-bound key text, built once; guarded by its lock.
struct SystemBoundKey {
    QDMutex lock{"Mutex to protect cached system bound key"};
    QDString text;  // empty until built; secure
};

// A function-local static, so the key text and its mutex are made on first use, once per process,
// with the thread-safe initialisation C++11 gives such statics.
SystemBoundKey& systemBoundKey() {
    static SystemBoundKey key;
    return key;
}

// True only for exactly 12 characters, each from 'a' to 'z': "abcdefghijkl" passes, "abcdefghijk"
// fails on its length and "abcdefghijkL" on its last letter.
bool isFallbackText(const QDString& text) {
    if (text.getLength() != kFallbackLength) {
        return false;
    }
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        if (*c < 'a' || *c > 'z') {
            return false;
        }
    }
    return true;
}

// True only for exactly 16 characters from 0x20 to 0x7E. A byte of 0x80 or more fails whether char
// is signed (it compares below 0x20) or unsigned (above 0x7E). "0123456789abcde\t" fails on the
// tab, and "0123456789abcdefg" fails on its 17 characters.
bool isSuffixText(const QDString& text) {
    if (text.getLength() != kSuffixLength) {
        return false;
    }
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        if (*c < 0x20 || *c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The setting name of the key settings when it is set and of the right form, else the built-in text.
QDString keySetting(const char* name, const char* builtIn, bool (*isRightForm)(const QDString&)) {
    QDClearEntry settings(kKeySettingsPath, kKeySettingsScope);
    QDString text;
    // The setting may replace part of the key text, so the string is marked secure before the read
    // fills it.
    text.setSecure(true);
    const QDResult read = settings.getString(name, text, builtIn);
    // An absent setting is the normal case and logs nothing. The text is returned as the read left
    // it, which the tests expect to be the built-in default.
    if (read.getCode() == QDError::eNotFound) {
        return text;
    }
    // Other read failures, and a text of the wrong form below, fall back to builtIn with one
    // warning each, so a bad setting never stops the key from being built.
    if (read._isQDResultError()) {
        read.logWarning("The machine key setting %s could not be read; the built-in text is used", name);
        return builtIn;
    }
    if (!isRightForm(text)) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "The machine key setting %s is not of the required form; the built-in text is used",
                      name);
        return builtIn;
    }
    return text;
}

}  // namespace

QDEncryptedEntry::QDEncryptedEntry(const QDString& path, const QDString& keyText, TEntry scope)
    : QDClearEntry(path, scope) {
    // An empty keyText selects the machine-bound text, so entries made with "" and with
    // getSystemBoundKey() read each other's values. A failure is reported here and leaves _crypto
    // null; every value operation then stops at its QD_CHECK_STATE.
    const QDResult created =
        QDLegacyCrypto::create(keyText.isEmpty() == QDStatus::eYes ? getSystemBoundKey() : keyText, _crypto);
    (void)qdCheckAndReportError(created, QD_LOCATION);
}

QDEncryptedEntry::~QDEncryptedEntry() = default;

// Heap-allocated; the caller deletes it, as the tests do through unique_ptr.
QDEncryptedEntry* QDEncryptedEntry::create(const QDString& path, const QDString& keyText, TEntry scope) {
    return new QDEncryptedEntry(path, keyText, scope);
}

QDString QDEncryptedEntry::getSystemBoundKey() {
    SystemBoundKey& key = systemBoundKey();
    // Held across the whole build, so two first calls cannot both build the text, and
    // _forgetSystemBoundKey cannot clear it halfway.
    QDMutexLock lock(key.lock);
    // An empty text means not built yet. Once built, the text is returned unchanged, even if the
    // machine's addresses change later.
    if (key.text.isEmpty() == QDStatus::eYes) {
        std::list<QDString> addresses;
        const QDResult found = QDHardwareInfo::getMACAddresses(addresses, true);
        // Only the first address of the list is used; an error or an empty list goes to the
        // fallback setting.
        if (!found._isQDResultError() && !addresses.empty()) {
            key.text = addresses.front();
        } else {
            found.logError("No built-in Ethernet address for the machine-bound key");
            key.text = keySetting(kFallbackSetting, kBuiltInFallback, isFallbackText);
        }
        // Marked secure once the first part is in place; the copies returned to callers are
        // secure, as the tests check.
        key.text.setSecure(true);
        // Example: address 00:11:22:AA:BB:CC gives "001122aabbcc", and the 16-character built-in
        // suffix makes 28 characters. If the append fails, the text keeps only its first part,
        // which is not empty and is therefore returned from then on.
        const QDResult appended = key.text.append(keySetting(kSuffixSetting, kBuiltInSuffix, isSuffixText));
        if (appended._isQDResultError()) {
            appended.logError("The machine-bound key text could not be completed");
        }
    }
    // Returned by value, so callers hold their own copy and only the cached text stays under the
    // lock.
    return key.text;
}

QDResult QDEncryptedEntry::copyValue(const QDString& sourcePath, const QDString& sourceName,
                                     const QDString& targetPath, const QDString& targetName,
                                     uint32_t valueType, const QDString& keyText, TEntry scope,
                                     bool removeSource) {
    // Both entries use the same keyText and scope, so a copy never changes a value's key. A source
    // written under another key fails at the read with the decipher error.
    QDEncryptedEntry source(sourcePath, keyText, scope);
    QDEncryptedEntry target(targetPath, keyText, scope);
    // The existence checks are those of QDClearEntry on the stored form, and they work even
    // without crypto.
    const QDResult sourceExists = source.valueExists(sourceName);
    if (sourceExists._isQDResultError()) {
        return QD_ERROR_RETURNED(sourceExists);
    }
    if (sourceExists.getCode() == QDStatus::eNo) {
        return QDError::eNotFound;
    }
    // Equal path and name, ignoring case, mean source and target are one value: the call succeeds
    // with nothing written, and removeSource is ignored so that the only copy is not deleted. This
    // check comes after the source check, so a missing value still gives eNotFound.
    if (sourcePath.compareNoCase(targetPath, QDString::npos).getCode() == QDStatus::eEqualTo &&
        sourceName.compareNoCase(targetName, QDString::npos).getCode() == QDStatus::eEqualTo) {
        return QDError::eNoError;
    }
    const QDResult targetExists = target.valueExists(targetName);
    if (targetExists._isQDResultError()) {
        return QD_ERROR_RETURNED(targetExists);
    }
    // An existing target is never overwritten.
    if (targetExists.getCode() == QDStatus::eYes) {
        return QDError::eExists;
    }

    QDResult copied;
    // Each kind is read through the typed getter of the source, which deciphers it, and written
    // through the setter of the target, which enciphers it again; a failed read skips the write.
    switch (valueType) {
        case 1: {
            QDString text;
            text.setSecure(true);
            copied = source.getString(sourceName, text, "");
            if (!copied._isQDResultError()) {
                copied = target.setString(targetName, text.c_str());
            }
            break;
        }
        case 2: {
            QDRegMultiString list;
            copied = source.getMultiString(sourceName, list, QDRegMultiString());
            if (!copied._isQDResultError()) {
                copied = target.setMultiString(targetName, list);
            }
            break;
        }
        case 3: {
            uint32_t number = 0;
            // A number beyond the signed 32-bit range, as setUInt64 may store, fails here with
            // eInvalidType.
            copied = source.getUInt32(sourceName, &number, 0);
            if (!copied._isQDResultError()) {
                copied = target.setUInt32(targetName, number);
            }
            break;
        }
        case 4: {
            QDMemBlock bytes;
            bytes.setSecure(true);
            copied = source.getBinary(sourceName, bytes, QDMemBlock());
            if (!copied._isQDResultError()) {
                copied = target.setBinary(targetName, bytes);
            }
            break;
        }
        default:
            // An unknown type returns before anything is written or removed.
            return QDError::eInvalidType;
    }
    // The source goes only once its value is safely in the target.
    if (copied._isQDResultError()) {
        return QD_ERROR_RETURNED(copied);
    }
    if (removeSource) {
        // The delete comes only after a successful write; if the delete fails, its error is
        // returned with the copy already in place.
        QD_RETURN_IF_ERROR(source.deleteValue(sourceName));
    }
    return QDError::eNoError;
}

// Returns eNotImplemented without writing to the type argument.
QDResult QDEncryptedEntry::getValueType(const QDString&, uint32_t*) {
    return QDError::eNotImplemented;
}

QDResult QDEncryptedEntry::getString(const QDString& name, QDString& out, const char* defaultValue) {
    (void)out.assign(defaultValue != nullptr ? defaultValue : "");
    QD_CHECK_STATE(_crypto != __null);
    QDString stored;
    // A missing value returns eNotFound here and skips the decipher.
    QDResult result = QDClearEntry::getString(name, stored, "");
    if (!result._isQDResultError()) {
        QDString text;
        text.setSecure(true);
        // Deciphers into a secure temporary and copies to out only on success, so a wrong key's
        // eVerifyFailed leaves the default in out.
        result = _crypto->decryptString(text, stored);
        if (!result._isQDResultError()) {
            out = text;
            return QDError::eNoError;
        }
    }
    return result;
}

QDResult QDEncryptedEntry::getMultiString(const QDString& name, QDRegMultiString& out,
                                          const QDRegMultiString& defaultValue) {
    // Set first, so any failure below leaves the default.
    out = defaultValue;
    QD_CHECK_STATE(_crypto != __null);
    // Read through this entry's getString, which deciphers the outer layer.
    QDRegMultiString stored;
    QDResult result = QDClearEntry::getMultiString(name, stored, defaultValue);
    if (result._isQDResultError()) {
        return result;
    }
    QDRegMultiString items;
    // Each item is deciphered on its own. The first failure returns at once, and items already
    // deciphered never reach out.
    for (const QDString& item : stored.getItems()) {
        QDString text;
        text.setSecure(true);
        result = _crypto->decryptString(text, item);
        if (result._isQDResultError()) {
            return result;
        }
        items.addItem(text);
    }
    out = items;
    return QDError::eNoError;
}

QDResult QDEncryptedEntry::getUInt32(const QDString& name, uint32_t* out, uint32_t defaultValue) {
    QD_CHECK_PARAMETER(out != nullptr);
    *out = defaultValue;
    QD_CHECK_STATE(_crypto != __null);
    QDString stored;
    QD_RETURN_IF_ERROR(QDClearEntry::getString(name, stored, ""));
    QDString text;
    text.setSecure(true);
    QD_RETURN_IF_ERROR(_crypto->decryptString(text, stored));
    // Read at 64 bits, so that a number beyond 32 bits is refused as the clear entry refuses it rather
    // than cut to its low half.
    int64_t number = 0;
    const QDResult converted = text.toInt64(number, 10);
    if (converted._isQDResultError()) {
        return converted;
    }
    // Example: stored "-1", written by setUInt32(4294967295), is in range and becomes 4294967295
    // through int32 -1. "1099511627776" (2^40) is above INT32_MAX and returns eInvalidType with
    // out still holding the default.
    if (number < INT32_MIN || number > INT32_MAX) {
        return QDError::eInvalidType;
    }
    *out = static_cast<uint32_t>(static_cast<int32_t>(number));
    return converted;
}

QDResult QDEncryptedEntry::getUInt64(const QDString& name, uint64_t* out, uint64_t defaultValue) {
    QD_CHECK_PARAMETER(out != nullptr);
    *out = defaultValue;
    QD_CHECK_STATE(_crypto != __null);
    QDString stored;
    QD_RETURN_IF_ERROR(QDClearEntry::getString(name, stored, ""));
    QDString text;
    text.setSecure(true);
    QD_RETURN_IF_ERROR(_crypto->decryptString(text, stored));
    int64_t number = 0;
    // Any signed 64-bit text converts, and the cast to unsigned undoes the cast in setUInt64, so
    // "-1" gives UINT64_MAX. A text that is no number keeps the default and returns the
    // conversion's error.
    const QDResult converted = text.toInt64(number, 10);
    if (!converted._isQDResultError()) {
        *out = static_cast<uint64_t>(number);
    }
    return converted;
}

QDResult QDEncryptedEntry::getBinary(const QDString& name, QDMemBlock& out, const QDMemBlock& defaultValue) {
    out = defaultValue;
    QD_CHECK_STATE(_crypto != __null);
    QDMemBlock stored;
    QDResult result = QDClearEntry::getBinary(name, stored, QDMemBlock());
    if (!result._isQDResultError()) {
        QDMemBlock content;
        content.setSecure(true);
        // The stored bytes are the cipher form and are longer than the content: in the tests, 4
        // content bytes are stored as 36.
        result = _crypto->decryptBytes(content, stored.getData(), stored.getSize());
        if (!result._isQDResultError()) {
            out = content;
            return QDError::eNoError;
        }
    }
    return result;
}

QDResult QDEncryptedEntry::setString(const QDString& name, const char* text) {
    QD_CHECK_STATE(_crypto != __null);
    QD_CHECK_PARAMETER(text != nullptr);
    QDString secret;
    secret.setSecure(true);
    QD_RETURN_IF_ERROR(secret.assign(text));
    QDString stored;
    // The same plain text gives a different stored text on each write, as the tests check. Nothing
    // reaches the preferences unless this step succeeds.
    QD_RETURN_IF_ERROR(_crypto->encryptString(stored, secret));
    QD_RETURN_IF_ERROR(QDClearEntry::setString(name, stored.c_str()));
    return QDError::eNoError;
}

QDResult QDEncryptedEntry::setMultiString(const QDString& name, const QDRegMultiString& value) {
    QD_CHECK_STATE(_crypto != __null);
    QDRegMultiString stored;
    // Each item is enciphered on its own; an empty list is stored as an empty list of items.
    for (const QDString& item : value.getItems()) {
        QDString text;
        QD_RETURN_IF_ERROR(_crypto->encryptString(text, item));
        stored.addItem(text);
    }
    // Written through this entry's setString, which enciphers the whole text form once more.
    QD_RETURN_IF_ERROR(QDClearEntry::setMultiString(name, stored));
    return QDError::eNoError;
}

QDResult QDEncryptedEntry::setUInt32(const QDString& name, uint32_t value) {
    // Written as signed 32-bit decimal text: 4294967295 becomes "-1", which getUInt32 turns back
    // into 4294967295. The crypto check happens inside setString.
    QDString text(static_cast<int32_t>(value), 10u);
    text.setSecure(true);
    QD_RETURN_IF_ERROR(setString(name, text.c_str()));
    return QDError::eNoError;
}

QDResult QDEncryptedEntry::setUInt64(const QDString& name, uint64_t value) {
    // Taken as long long: UINT64_MAX becomes "-1" and 2^40 stays "1099511627776"; getUInt64 undoes
    // the cast.
    QDString text(static_cast<long long>(value), 10u);
    text.setSecure(true);
    QD_RETURN_IF_ERROR(setString(name, text.c_str()));
    return QDError::eNoError;
}

QDResult QDEncryptedEntry::setBinary(const QDString& name, const QDMemBlock& value) {
    QD_CHECK_STATE(_crypto != __null);
    QDMemBlock stored;
    // Only the enciphered bytes are passed on; the clear content never reaches QDClearEntry.
    QD_RETURN_IF_ERROR(_crypto->encryptBytes(stored, value.getData(), value.getSize()));
    QD_RETURN_IF_ERROR(QDClearEntry::setBinary(name, stored));
    return QDError::eNoError;
}

// Takes the same lock as getSystemBoundKey. The tests reach it through QDEncryptedEntryTestPeer so
// each test builds the key again; entries already made keep the crypto they were given.
void QDEncryptedEntry::_forgetSystemBoundKey() {
    SystemBoundKey& key = systemBoundKey();
    QDMutexLock lock(key.lock);
    key.text.clear();
}
