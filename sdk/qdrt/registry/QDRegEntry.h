// A settings entry: named values of five kinds (strings, multi-strings, 32-bit and 64-bit numbers,
// binary data) under one registry-like path and scope, kept in the user preferences. QDClearEntry stores
// the values as they are, QDEncryptedEntry enciphered. An entry holds no values of its own: every read
// goes to the preferences (or to its read group's reading of them, QDSettingsReadGroup.h) and every write
// is written through at once (or queued in this process, for a clear entry set to write behind), so
// entries on one path see each other's changes. Callers usually hold entries through
// std::shared_ptr<QDRegEntry>.
//
// Scopes (TEntry) choose whose preferences and which host's:
//   0: any user, this host   1: this user, this host   2: any user, any host   3 and above: as 1
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDClearEntry;
class QDMemBlock;
class QDRegMultiString;
class QDString;

using TEntry = uint32_t;

class QDRegEntry {
public:
    virtual ~QDRegEntry() = default;

    // QDStatus::eYes when the value exists, else eNo; a failed read of the preferences is handed up.
    virtual QDResult valueExists(const QDString& name) = 0;
    // eYes when some stored key lies below the sub-key name (key/name/...), else eNo.
    virtual QDResult subKeyExists(const QDString& name) = 0;
    // Removes every value below this entry's key (all of the domain's for an empty key), in one change;
    // a value stored under the bare key itself stays.
    virtual QDResult deleteKey() = 0;
    // A new entry of the same scope for the sub-key name, owned by the caller.
    virtual QDClearEntry* openSubKey(const QDString& name) = 0;
    // *type: 1 string, 2 multi-string (a string holding "\n"), 3 number, 4 binary data; 0 with 2008
    // (QDError::eNotFound) when there is no value, 0 with 2020 (eUnexpected) for a value of another kind.
    virtual QDResult getValueType(const QDString& name, uint32_t* type) = 0;

    // The reads: 2008 when the value does not exist and 2026 (eInvalidType) when it is of another kind,
    // out then holding the default.
    virtual QDResult getString(const QDString& name, QDString& out, const char* defaultValue) = 0;
    virtual QDResult getMultiString(const QDString& name, QDRegMultiString& out,
                                    const QDRegMultiString& defaultValue) = 0;
    // Also 2026 for a number that does not convert exactly into a signed 32-bit (64-bit) number.
    virtual QDResult getUInt32(const QDString& name, uint32_t* out, uint32_t defaultValue) = 0;
    virtual QDResult getUInt64(const QDString& name, uint64_t* out, uint64_t defaultValue) = 0;
    virtual QDResult getBinary(const QDString& name, QDMemBlock& out, const QDMemBlock& defaultValue) = 0;

    // The writes: 2000, or the failure of writing the preferences, the stored values then unchanged.
    virtual QDResult setString(const QDString& name, const char* text) = 0;
    virtual QDResult setMultiString(const QDString& name, const QDRegMultiString& value) = 0;
    virtual QDResult setUInt32(const QDString& name, uint32_t value) = 0;
    virtual QDResult setUInt64(const QDString& name, uint64_t value) = 0;
    virtual QDResult setBinary(const QDString& name, const QDMemBlock& value) = 0;
    // Removes the value; 2000 also when there was none.
    virtual QDResult deleteValue(const QDString& name) = 0;

    // No work on this platform: 2018 (QDError::eNotImplemented).
    virtual QDResult unsupportedOperationA() = 0;
    virtual QDResult unsupportedOperationB() = 0;
};
