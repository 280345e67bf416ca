// A settings entry whose values are stored as they are, in the preferences domain its path maps to:
//
//   software/vantor/SDK/AuthInfo                 domain com.harlow.SDK, key AuthInfo
//   Software/Harlow/SDK/ConnectionInfo/Manual    domain com.harlow.SDK, key ConnectionInfo/Manual
//   software/harlowinc/SDK, software/harlow/SDK/ domain com.harlow.SDK, no key
//   com.harlow.SDK/AuthInfo                      domain com.harlow.SDK, key AuthInfo
//   Network/Proxy                                domain com.harlow, key Network/Proxy
//
// A value called name is kept under the preferences key key + "/" + name, or name alone when the key is
// empty; names are taken as they are. Every preferences call runs under the process-wide recursive mutex
// "Mutex to protect registry file". The mapping is fixed at construction (setDomainPrefix redoes it), so
// apart from setDomainPrefix and setWriteBehind an entry may be used from several threads.
//
// An entry set to write behind queues its values (QDSettingsWriteQueue.h) instead of writing them: every
// entry of the process reads them at once, and writeQueued writes them, on whatever thread its caller
// chooses. Reads made inside a read group (QDSettingsReadGroup.h) share one reading of each file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/prefs/PrefStore.h"
#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/registry/QDSettingsWriteQueue.h"
#include "qdrt/strings/QDString.h"

class QDClearEntry : public QDRegEntry, private QDNoncopyable {
public:
    QDClearEntry(const QDString& path, TEntry scope);
    ~QDClearEntry() override = default;

    // A new entry on path with the scope kScope (0 to 3), owned by the caller.
    template <TEntry kScope>
    static QDClearEntry* create(const QDString& path) {
        static_assert(kScope <= 3, "scopes are 0 to 3");
        return new QDClearEntry(path, kScope);
    }

    QDResult valueExists(const QDString& name) override;
    QDResult subKeyExists(const QDString& name) override;
    QDResult deleteKey() override;
    QDClearEntry* openSubKey(const QDString& name) override;
    QDResult getValueType(const QDString& name, uint32_t* type) override;
    QDResult getString(const QDString& name, QDString& out, const char* defaultValue) override;
    // Reads the stored text through the (virtual) getString with the default's text form as default. A
    // stored text that is no text form leaves out as it was.
    QDResult getMultiString(const QDString& name, QDRegMultiString& out,
                            const QDRegMultiString& defaultValue) override;
    QDResult getUInt32(const QDString& name, uint32_t* out, uint32_t defaultValue) override;
    QDResult getUInt64(const QDString& name, uint64_t* out, uint64_t defaultValue) override;
    // Also 2001 (QDError::eSomeError) when out cannot take the bytes.
    QDResult getBinary(const QDString& name, QDMemBlock& out, const QDMemBlock& defaultValue) override;
    // 2034 (QDError::eBadSequence) for a text that is not valid UTF-8, the stored value then unchanged.
    QDResult setString(const QDString& name, const char* text) override;
    // Writes the text form through the (virtual) setString.
    QDResult setMultiString(const QDString& name, const QDRegMultiString& value) override;
    // The value is stored as a signed 32-bit (64-bit) number, so 4294967295 reads back as a 64-bit -1.
    QDResult setUInt32(const QDString& name, uint32_t value) override;
    QDResult setUInt64(const QDString& name, uint64_t value) override;
    QDResult setBinary(const QDString& name, const QDMemBlock& value) override;
    QDResult deleteValue(const QDString& name) override;
    QDResult unsupportedOperationA() override;
    QDResult unsupportedOperationB() override;

    // Maps the path again with another domain prefix, such as the former one; 2000.
    QDResult setDomainPrefix(const QDString& prefix);
    // From now on the set and delete operations of values queue the value and answer at once: 2000, or
    // the failure the file would give for it (2034 for a text that is not UTF-8; nothing queued). The
    // file is left to writeQueued, which tells onFailure of a failed write; deleteKey still writes
    // through, after the queued values.
    void setWriteBehind(QDSettingsWriteQueue::FailureHandler onFailure);
    // Writes the values queued so far, one change per file, each after re-reading the file. A file
    // that cannot be written keeps its values queued until the next writeQueued (they are read as
    // written meanwhile), and each of their failure handlers hears of the failure once.
    static void writeQueued();

    // "com.harlow" and "com.vantoronline".
    static QDString getAppIdPrefix();
    static QDString getOldAppIdPrefix();

    // Copies every value of the domain oldPrefix.product that the domain newPrefix.product lacks (just
    // the prefixes for an empty product) in scope, in one change of the new domain; values the new domain
    // has stay, the old domain is not changed. A product holding "." or a prefix holding ".." is refused
    // with a warning. Failures are logged.
    static void migrateProductSettings(const QDString& product, TEntry scope, const QDString& oldPrefix,
                                       const QDString& newPrefix);
    // 2000 when both paths begin with a maker prefix (software/vantor/, software/harlow/,
    // software/harlowinc/, any case) and the rests are equal in any case; else 2018.
    static QDResult isSameProductPath(const QDString& a, const QDString& b);

private:
    // domain_ and key_ from path_ with the prefix.
    void mapPath(const QDString& prefix);
    QDSettingsWriteQueue::File file() const;
    // The preferences key of the value name.
    std::string preferencesKey(const QDString& name) const;
    // The stored value of name into out (none when there is none).
    QDResult readValue(const QDString& name, std::optional<platform::prefs::PrefValue>& out);
    // Stores value under name; none removes it.
    QDResult writeValue(const QDString& name, std::optional<platform::prefs::PrefValue> value);

    QDString path_;                    // the path the entry was opened with
    QDString prefix_;                  // the domain prefix of the mapping, without a final "."
    QDString domain_;                  // the preferences domain
    platform::prefs::UserScope user_;  // whose preferences, from scope_
    platform::prefs::HostScope host_;  // which host's preferences, from scope_
    TEntry scope_;                     // as given; any value above 3 acts as 1
    QDString key_;                     // the key inside the domain; may be empty
    // Told of a failed write of the values queued; null while the entry writes through.
    QDSettingsWriteQueue::FailureHandlerPtr writeBehind_;
};
