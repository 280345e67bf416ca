// A settings entry whose values are enciphered before they reach the preferences and deciphered when
// read, with QDLegacyCrypto under a key text: the caller's, or when that is empty the machine-bound key
// text, built once per process from the machine's first built-in Ethernet address, so that the values
// can be read back only on the machine that wrote them.
//
// Stored forms (under the preferences keys of QDClearEntry): a string as the Base64 text of its stored
// form; a 32-bit or 64-bit number as the enciphered decimal text of the value taken as signed; a
// multi-string as the enciphered text form of the list of its enciphered items; binary data as the
// stored-form bytes. valueExists, subKeyExists, deleteKey, deleteValue and openSubKey are those of
// QDClearEntry and see the stored forms; openSubKey opens a clear entry.
//
// An entry whose crypto could not be made answers every value operation with 2035 (QDError::eBadState).
// Holds its crypto object; safe on several threads as QDClearEntry is.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/registry/QDClearEntry.h"

namespace kelcrypto::openssl {
class QDLegacyCrypto;
}

class QDEncryptedEntry : public QDClearEntry {
public:
    // The clear entry on path and scope, with the crypto of keyText (empty: the machine-bound key text).
    // A failure to make the crypto is logged as an error and leaves the entry without one.
    QDEncryptedEntry(const QDString& path, const QDString& keyText, TEntry scope);
    ~QDEncryptedEntry() override;

    // A new entry, owned by the caller.
    static QDEncryptedEntry* create(const QDString& path, const QDString& keyText, TEntry scope);

    // The machine-bound key text: the first built-in Ethernet address as 12 lower-case hexadecimal digits
    // (or, without one, a fixed text of 12 lower-case letters), then a fixed text of 16 printable ASCII
    // characters. Both fixed texts can be replaced by the settings "Fallback" and "Suffix" of
    // com.harlow/MachineKey for all users and hosts; a setting of the wrong form is ignored with a
    // warning. Built on the first call and kept for the life of the process, under the mutex "Mutex to
    // protect cached system bound key".
    static QDString getSystemBoundKey();

    // Copies (with removeSource: moves) the value sourceName under sourcePath to targetName under
    // targetPath, both entries opened with keyText and scope; valueType 1 string, 2 multi-string, 3 32-bit
    // number, 4 binary data. 2008 (QDError::eNotFound) when the source value does not exist; 2000 and
    // nothing done when paths and names are equal in any case; 2009 (eExists) when the target value
    // exists; 2026 (eInvalidType) for another valueType. A failed read or write is handed up and the
    // source then kept.
    static QDResult copyValue(const QDString& sourcePath, const QDString& sourceName,
                              const QDString& targetPath, const QDString& targetName, uint32_t valueType,
                              const QDString& keyText, TEntry scope, bool removeSource);

    // 2018 (QDError::eNotImplemented); the type is not written.
    QDResult getValueType(const QDString& name, uint32_t* type) override;
    // Each read leaves the default in out on any failure, the deciphering's 2022 (eVerifyFailed)
    // included; what it reads is marked secure.
    QDResult getString(const QDString& name, QDString& out, const char* defaultValue) override;
    QDResult getMultiString(const QDString& name, QDRegMultiString& out,
                            const QDRegMultiString& defaultValue) override;
    // Also the conversion's 2017 (eBadFormat) for a text that holds no number, and 2026 (eInvalidType)
    // from getUInt32 for a number beyond the signed 32-bit range.
    QDResult getUInt32(const QDString& name, uint32_t* out, uint32_t defaultValue) override;
    QDResult getUInt64(const QDString& name, uint64_t* out, uint64_t defaultValue) override;
    QDResult getBinary(const QDString& name, QDMemBlock& out, const QDMemBlock& defaultValue) override;
    // Each write enciphers first; a failure writes nothing.
    QDResult setString(const QDString& name, const char* text) override;
    QDResult setMultiString(const QDString& name, const QDRegMultiString& value) override;
    QDResult setUInt32(const QDString& name, uint32_t value) override;
    QDResult setUInt64(const QDString& name, uint64_t value) override;
    QDResult setBinary(const QDString& name, const QDMemBlock& value) override;

private:
    friend class QDEncryptedEntryTestPeer;

    // Forgets the machine-bound key text, so that the next call builds it again.
    static void _forgetSystemBoundKey();

    std::shared_ptr<kelcrypto::openssl::QDLegacyCrypto> _crypto;  // null when making it failed
};
