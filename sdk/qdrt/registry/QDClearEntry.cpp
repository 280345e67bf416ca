/*
 * Stores registry-style entries in preferences files: a path and scope become a domain, a user and
 * host scope and a key, and each value is a record named key/name in the domain's sorted table.
 * Reads use the calling thread's read group when there is one, else read the file and apply the
 * values still queued for it. Writes either change the file at once under one recursive mutex or,
 * after setWriteBehind, are checked and pushed onto the shared write queue that writeQueued later
 * flushes. Every change of a file writes its queued values first, then drops them from the queue,
 * and makes the thread's read group read that file again.
 */
#include "qdrt/registry/QDClearEntry.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/prefs/PrefsFileFormat.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/registry/QDRegMultiString.h"
#include "qdrt/registry/QDSettingsReadGroup.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDMutexLock.h"

namespace {

using platform::prefs::HostScope;
using platform::prefs::PrefReport;
using platform::prefs::PrefStore;
using platform::prefs::PrefTable;
using platform::prefs::PrefValue;
using platform::prefs::UserScope;
using File = QDSettingsWriteQueue::File;

constexpr char kAppIdPrefix[] = "com.harlow";
constexpr char kOldAppIdPrefix[] = "com.vantoronline";
// Tried in this order; "software/harlow/" must come before "software/harlowinc/" is reached.
constexpr const char* kMakerPrefixes[] = {"software/vantor/", "software/harlow/", "software/harlowinc/"};
// The function name handed to the logger with the warnings of migrateProductSettings.
constexpr char kMigrateFunction[] =
    "static void QDClearEntry::migrateProductSettings(const QDString &, TEntry, const QDString &, const "
    "QDString &)";

// Guards every preferences call of the entries; recursive, because operations call one another.
QDMutex& registryMutex() {
    // A function-local static, so it is built on first use whatever the order of static
    // initialization.
    static QDMutex mutex("Mutex to protect registry file");
    return mutex;
}

UserScope userOf(TEntry scope) {
    // Scopes 0 and 2 mean any user, every other value the current user.
    return scope == 0 || scope == 2 ? UserScope::kAnyUser : UserScope::kCurrentUser;
}

HostScope hostOf(TEntry scope) {
    // Only scope 2 means any host; every other value, 0 included, means the current host.
    return scope == 2 ? HostScope::kAnyHost : HostScope::kCurrentHost;
}

// Logs what the store set aside, and adds a refused folder's reason to a failure.
QDResult reportPrefs(const PrefStore& store, const PrefReport& report, int error, const char* method) {
    // Each set-aside file is logged even when the call then succeeds.
    for (const std::string& keptAside : report.keptAside) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "The preferences of %s could not be read; the damaged file was kept as %s",
                      store.domain().c_str(), keptAside.c_str());
    }
    if (error == 0) {
        return QDError::eNoError;
    }
    // Turns the error number into a failure tagged with the method name.
    QDResult failure = qdResultFromErrno(method, error);
    if (!report.refusal.empty()) {
        failure.appendText("%s", report.refusal.c_str());
    }
    return QD_ERROR_RETURNED(failure);
}

// Under the registry mutex: the file's values with the values queued for it applied.
QDResult readPrefs(const File& file, PrefTable& values) {
    const PrefStore store = file.store();
    PrefReport report;
    const int error = store.read(values, &report);
    // Queued values are applied only to a good read, so a value written behind reads back before
    // the queue reaches the file.
    if (error == 0) {
        QDSettingsWriteQueue::instance().batchOf(file).applyTo(values);
    }
    return reportPrefs(store, report, error, "PrefStore::read()");
}

// Under the registry mutex: the values a read of file sees now. In a read group, the group's reading,
// taken by this read when it is the group's first; else a reading of its own, into own.
QDResult readingOf(const File& file, PrefTable& own, const PrefTable*& values) {
    QDSettingsReadGroup* const group = QDSettingsReadGroup::current();
    // A reading the group already holds is reused without opening the file.
    values = group != nullptr ? group->find(file) : nullptr;
    if (values != nullptr) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(readPrefs(file, own));
    // The first read of the file in a group moves own into the group, which keeps it; without a
    // group values points at own, which the caller must keep alive while it uses values.
    values = group != nullptr ? &group->keep(file, std::move(own)) : &own;
    return QDError::eNoError;
}

// The calling thread is changing file: its read group reads it again.
void forgetReading(const File& file) {
    if (QDSettingsReadGroup* const group = QDSettingsReadGroup::current()) {
        group->forget(file);
    }
}

// Under the registry mutex: one change of the file, made after the queued values, which are written with
// it and then leave the queue.
QDResult updateAfter(const File& file, const QDSettingsWriteQueue::Batch& queued,
                     const PrefStore::Edit& edit) {
    // Forgotten before the change, so the group never serves a reading taken before it.
    forgetReading(file);
    const PrefStore store = file.store();
    PrefReport report;
    const int error = store.update(
        [&queued, &edit](PrefTable& values) {
            // Queued values first and the edit after them, so the edit wins on any key both touch.
            queued.applyTo(values);
            edit(values);
        },
        &report);
    if (error == 0) {
        // Queued values leave only after a successful write, and only up to upTo, the point the
        // batch reached; a failed write keeps them all queued.
        QDSettingsWriteQueue::instance().remove(file, queued.upTo);
    }
    return reportPrefs(store, report, error, "PrefStore::update()");
}

// Under the registry mutex: one change of the file, after the values queued for it.
QDResult updatePrefs(const File& file, const PrefStore::Edit& edit) {
    // The batch is taken while the caller holds the registry mutex.
    return updateAfter(file, QDSettingsWriteQueue::instance().batchOf(file), edit);
}

// Whether value could be written under key: the failure the file's change would give, found before it
// is queued, so that a value the file cannot take never holds up the values queued with it.
QDResult checkWritable(const std::string& key, const std::optional<PrefValue>& value) {
    // A deletion, with no value, is always writable.
    const int error = value ? platform::prefs::checkPrefsRecord(key, *value) : 0;
    return error == 0 ? QDResult(QDError::eNoError) : qdResultFromErrno("PrefStore::update()", error);
}

std::string toStd(const QDString& text) {
    return std::string(text.c_str(), text.getLength());
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // A prefix longer than text never matches; an empty prefix matches every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The length of the maker prefix that the lower-cased path begins with; 0 for none.
size_t makerPrefixLength(const QDString& loweredPath) {
    for (const char* maker : kMakerPrefixes) {
        if (loweredPath.startsWith(maker) == QDStatus::eYes) {
            return std::strlen(maker);
        }
    }
    return 0;
}

QDString withoutFinalDot(const QDString& prefix) {
    // Example: "a.b." becomes "a.b"; a prefix without a final dot is returned as it is.
    return prefix.endsWith(".") == QDStatus::eYes ? prefix.left(prefix.getLength() - 1) : prefix;
}

}  // namespace

QDClearEntry::QDClearEntry(const QDString& path, TEntry scope)
    : path_(path), user_(userOf(scope)), host_(hostOf(scope)), scope_(scope) {
    // Maps the path against the default prefix; setDomainPrefix maps it again against another.
    mapPath(kAppIdPrefix);
}

QDResult QDClearEntry::valueExists(const QDString& name) {
    // A read failure is returned as it is; otherwise eYes or eNo tells whether the record exists.
    std::optional<PrefValue> value;
    QD_RETURN_IF_ERROR(readValue(name, value));
    return value ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDClearEntry::subKeyExists(const QDString& name) {
    // Example: key "a" and name "b" give "a/b/". The table is sorted by key, so the first key at
    // or after the prefix starts with it exactly when some value lies below that subkey.
    const std::string prefix = preferencesKey(name) + "/";
    QDMutexLock lock(registryMutex());
    PrefTable own;
    const PrefTable* values = nullptr;
    QD_RETURN_IF_ERROR(readingOf(file(), own, values));
    const auto first = values->lower_bound(prefix);
    return first != values->end() && startsWith(first->first, prefix) ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDClearEntry::deleteKey() {
    // An entry at its domain's root has an empty key, whose empty prefix matches every record, so
    // the whole domain is cleared.
    const std::string prefix = key_.isEmpty() == QDStatus::eYes ? std::string() : toStd(key_) + "/";
    QDMutexLock lock(registryMutex());
    QD_RETURN_IF_ERROR(updatePrefs(file(), [&prefix](PrefTable& values) {
        auto it = values.lower_bound(prefix);
        // All records under the prefix sort together, so the loop stops at the first record
        // outside it; erase returns the next one.
        while (it != values.end() && startsWith(it->first, prefix)) {
            it = values.erase(it);
        }
    }));
    return QDError::eNoError;
}

QDClearEntry* QDClearEntry::openSubKey(const QDString& name) {
    // Example: domain "p.app", key "k" and name "n" give "p.app/k/n"; as the domain begins with
    // the prefix, the child's mapPath keeps "p.app" as its domain and makes "k/n" its key.
    QDString childPath = domain_ + "/";
    if (key_.isEmpty() != QDStatus::eYes) {
        childPath += key_ + "/";
    }
    childPath += name;
    // Allocated with new and kept nowhere here: the caller owns the child.
    auto* child = new QDClearEntry(childPath, scope_);
    // The child must land in this entry's domain also after setDomainPrefix.
    if (prefix_ != kAppIdPrefix) {
        child->mapPath(prefix_);
    }
    return child;
}

QDResult QDClearEntry::getValueType(const QDString& name, uint32_t* type) {
    QD_CHECK_PARAMETER(type != nullptr);
    *type = 0;
    // *type was zeroed before any step that can fail, so it reads 0 on every failure; the mutex is
    // held across readValue and getString, which take the same recursive mutex again.
    QDMutexLock lock(registryMutex());
    std::optional<PrefValue> value;
    QD_RETURN_IF_ERROR(readValue(name, value));
    if (!value) {
        return QDError::eNotFound;
    }
    switch (value->kind()) {
        case PrefValue::Kind::kNumber:
            *type = 3;
            return QDError::eNoError;
        case PrefValue::Kind::kData:
            *type = 4;
            return QDError::eNoError;
        case PrefValue::Kind::kText: {
            QDString text;
            // The text is read once more through getString; a text holding a newline gives 2, any
            // other 1.
            const QDResult read = getString(name, text, "");
            if (read._isQDResultError()) {
                return read;
            }
            *type = text.contains("\n") == QDStatus::eYes ? 2 : 1;
            return QDError::eNoError;
        }
        case PrefValue::Kind::kList:
        case PrefValue::Kind::kDictionary:
        case PrefValue::Kind::kDate:
            // Lists, dictionaries and dates have no type here and end in eUnexpected.
            break;
    }
    return QDError::eUnexpected;
}

QDResult QDClearEntry::getString(const QDString& name, QDString& out, const char* defaultValue) {
    // Only a text value is copied to out; a read error, a missing value or another kind leaves out
    // holding defaultValue, or the empty string for a null one, and returns that failure.
    std::optional<PrefValue> value;
    QDResult result = readValue(name, value);
    if (result._isQDResultError()) {
        result = QD_ERROR_RETURNED(result);
    } else if (!value) {
        result = QDError::eNotFound;
    } else if (const std::string* text = value->asText()) {
        return out.assign(text->c_str(), text->size());
    } else {
        result = QDError::eInvalidType;
    }
    (void)out.assign(defaultValue != nullptr ? defaultValue : "");
    return result;
}

QDResult QDClearEntry::getMultiString(const QDString& name, QDRegMultiString& out,
                                      const QDRegMultiString& defaultValue) {
    QDString defaultText;
    QD_RETURN_IF_ERROR(defaultValue.getText(defaultText));
    QDMutexLock lock(registryMutex());
    QDString text;
    // A missing value yields the default text, which setText turns back into the default list.
    const QDResult read = getString(name, text, defaultText.c_str());
    // A stored text that is no multi-string leaves out as it was.
    (void)out.setText(text);
    return read;
}

QDResult QDClearEntry::getUInt32(const QDString& name, uint32_t* out, uint32_t defaultValue) {
    QD_CHECK_PARAMETER(out != nullptr);
    *out = defaultValue;
    // *out was set to defaultValue before the read, so it keeps it on every failure.
    std::optional<PrefValue> value;
    QD_RETURN_IF_ERROR(readValue(name, value));
    if (!value) {
        return QDError::eNotFound;
    }
    const int64_t* number = value->asNumber();
    // Numbers from INT32_MIN to INT32_MAX are accepted and their bits reinterpreted: a stored -1
    // gives 4294967295, while 4294967295 stored as a number is out of range and gives
    // eInvalidType.
    if (number == nullptr || *number < INT32_MIN || *number > INT32_MAX) {
        return QDError::eInvalidType;
    }
    *out = static_cast<uint32_t>(static_cast<int32_t>(*number));
    return QDError::eNoError;
}

QDResult QDClearEntry::getUInt64(const QDString& name, uint64_t* out, uint64_t defaultValue) {
    QD_CHECK_PARAMETER(out != nullptr);
    *out = defaultValue;
    std::optional<PrefValue> value;
    QD_RETURN_IF_ERROR(readValue(name, value));
    if (!value) {
        return QDError::eNotFound;
    }
    const int64_t* number = value->asNumber();
    if (number == nullptr) {
        return QDError::eInvalidType;
    }
    *out = static_cast<uint64_t>(*number);
    return QDError::eNoError;
}

QDResult QDClearEntry::getBinary(const QDString& name, QDMemBlock& out, const QDMemBlock& defaultValue) {
    std::optional<PrefValue> value;
    QDResult result = readValue(name, value);
    if (result._isQDResultError()) {
        result = QD_ERROR_RETURNED(result);
    } else if (!value) {
        result = QDError::eNotFound;
    } else if (const std::vector<uint8_t>* bytes = value->asData()) {
        // A failed copy gives eSomeError, and out then gets the default like the other failures.
        if (!out.assign(bytes->data(), bytes->size())._isQDResultError()) {
            return QDError::eNoError;
        }
        result = QDError::eSomeError;
    } else {
        result = QDError::eInvalidType;
    }
    out = defaultValue;
    return result;
}

QDResult QDClearEntry::setString(const QDString& name, const char* text) {
    QD_CHECK_PARAMETER(text != nullptr);
    QD_RETURN_IF_ERROR(writeValue(name, PrefValue::text(text)));
    return QDError::eNoError;
}

QDResult QDClearEntry::setMultiString(const QDString& name, const QDRegMultiString& value) {
    QDString text;
    QD_RETURN_IF_ERROR(value.getText(text));
    QD_RETURN_IF_ERROR(setString(name, text.c_str()));
    return QDError::eNoError;
}

QDResult QDClearEntry::setUInt32(const QDString& name, uint32_t value) {
    // Stored as signed 32 bits, so values above INT32_MAX go in negative and getUInt32 turns them
    // back into the same unsigned value.
    QD_RETURN_IF_ERROR(writeValue(name, PrefValue::number(static_cast<int32_t>(value))));
    return QDError::eNoError;
}

QDResult QDClearEntry::setUInt64(const QDString& name, uint64_t value) {
    QD_RETURN_IF_ERROR(writeValue(name, PrefValue::number(static_cast<int64_t>(value))));
    return QDError::eNoError;
}

QDResult QDClearEntry::setBinary(const QDString& name, const QDMemBlock& value) {
    const uint8_t* bytes = value.getData();
    std::vector<uint8_t> data(bytes, bytes + value.getSize());
    QD_RETURN_IF_ERROR(writeValue(name, PrefValue::data(std::move(data))));
    return QDError::eNoError;
}

QDResult QDClearEntry::deleteValue(const QDString& name) {
    // No value means removal: writeValue erases the record or queues its erasure.
    QD_RETURN_IF_ERROR(writeValue(name, std::nullopt));
    return QDError::eNoError;
}

void QDClearEntry::setWriteBehind(QDSettingsWriteQueue::FailureHandler onFailure) {
    // Every later write of this entry is queued, and all the values it pushes share this one
    // handler.
    writeBehind_ = std::make_shared<const QDSettingsWriteQueue::FailureHandler>(std::move(onFailure));
}

void QDClearEntry::writeQueued() {
    std::vector<std::pair<QDSettingsWriteQueue::FailureHandlerPtr, QDResult>> failures;
    {
        QDMutexLock lock(registryMutex());
        for (const File& file : QDSettingsWriteQueue::instance().files()) {
            const QDSettingsWriteQueue::Batch queued = QDSettingsWriteQueue::instance().batchOf(file);
            // Each file's batch is written in one change with an empty edit of its own.
            const QDResult written = updateAfter(file, queued, [](PrefTable& /*values*/) {});
            if (written._isQDResultError()) {
                // A failed file's error goes to every handler queued with its values, and the
                // batch stays queued for the next flush.
                for (const QDSettingsWriteQueue::FailureHandlerPtr& handler : queued.handlers) {
                    failures.emplace_back(handler, written);
                }
            }
        }
    }
    // Unlocked: a handler may log, and the log may read settings.
    for (const auto& [handler, failure] : failures) {
        (*handler)(failure);
    }
}

QDResult QDClearEntry::unsupportedOperationA() {
    return QDError::eNotImplemented;
}

QDResult QDClearEntry::unsupportedOperationB() {
    return QDError::eNotImplemented;
}

QDResult QDClearEntry::setDomainPrefix(const QDString& prefix) {
    // Domain and key are derived again from the stored path with the new prefix.
    mapPath(prefix);
    return QDError::eNoError;
}

QDString QDClearEntry::getAppIdPrefix() {
    return kAppIdPrefix;
}

QDString QDClearEntry::getOldAppIdPrefix() {
    return kOldAppIdPrefix;
}

void QDClearEntry::migrateProductSettings(const QDString& product, TEntry scope, const QDString& oldPrefix,
                                          const QDString& newPrefix) {
    // A product containing a dot, or a prefix with an empty part (".."), is refused with a logged
    // warning and nothing is copied.
    const char* refusal = product.contains(".") == QDStatus::eYes      ? "Invalid product name"
                          : oldPrefix.contains("..") == QDStatus::eYes ? "Invalid old App ID prefix"
                          : newPrefix.contains("..") == QDStatus::eYes ? "Invalid new App ID prefix"
                                                                       : nullptr;
    if (refusal != nullptr) {
        QDLogger::log(QDLogLevel::eWarning, kMigrateFunction, nullptr, "%s", refusal);
        return;
    }
    // Example: old prefix "a.b." and product "p" give the domain "a.b.p"; an empty product uses
    // the prefix alone as the domain.
    QDString oldDomain = withoutFinalDot(oldPrefix);
    QDString newDomain = withoutFinalDot(newPrefix);
    if (product.isEmpty() != QDStatus::eYes) {
        oldDomain += "." + product;
        newDomain += "." + product;
    }
    const File oldFile{toStd(oldDomain), userOf(scope), hostOf(scope)};
    const File newFile{toStd(newDomain), userOf(scope), hostOf(scope)};
    QDMutexLock lock(registryMutex());
    PrefTable oldValues;
    QDResult result = readPrefs(oldFile, oldValues);
    // An unreadable old domain, or one without values, changes nothing; the old domain itself is
    // never changed.
    if (!result._isQDResultError() && !oldValues.empty()) {
        // Within one change of the new domain, so that a value written there meanwhile is never replaced.
        result = updatePrefs(newFile, [&oldValues](PrefTable& values) {
            for (const auto& [key, value] : oldValues) {
                values.emplace(key, value);
            }
        });
    }
    if (result._isQDResultError()) {
        // Failures are only logged, since the method returns nothing.
        result.logError("Settings of %s could not be copied to %s", oldDomain.c_str(), newDomain.c_str());
    }
}

QDResult QDClearEntry::isSameProductPath(const QDString& a, const QDString& b) {
    // Both paths, lower-cased, must begin with a maker prefix and be equal after it: the same rest
    // under two different maker prefixes gives eNoError, anything else eNotImplemented.
    QDString loweredA = a;
    QDString loweredB = b;
    (void)loweredA.toLower();
    (void)loweredB.toLower();
    const size_t makerA = makerPrefixLength(loweredA);
    const size_t makerB = makerPrefixLength(loweredB);
    if (makerA == 0 || makerB == 0 ||
        loweredA.substr(makerA, QDString::npos) != loweredB.substr(makerB, QDString::npos)) {
        return QDError::eNotImplemented;
    }
    return QDError::eNoError;
}

void QDClearEntry::mapPath(const QDString& prefix) {
    // By default the domain is the prefix itself and the whole path is the key.
    prefix_ = withoutFinalDot(prefix);
    domain_ = prefix_;
    key_ = path_;
    if (path_.isEmpty() == QDStatus::eYes) {
        return;
    }
    // The maker prefix is matched on a lower-cased copy, while domain and key are cut from the
    // original case.
    QDString tested = path_;
    (void)tested.toLower();
    // The original-case counterpart of tested; lower-casing keeps every byte in its place.
    QDString rest = path_;
    const size_t maker = makerPrefixLength(tested);
    if (maker != 0) {
        tested = tested.substr(maker, QDString::npos);
        rest = path_.substr(maker, QDString::npos);
        if (rest.isEmpty() != QDStatus::eYes) {
            const size_t slash = rest.find("/");
            // Example: with prefix "a.b", a maker prefix followed by "App/Sub/Key" gives the
            // domain "a.b.App" and the key "Sub/Key"; a path ending right after the maker prefix
            // keeps the prefix's domain with the whole path as key.
            domain_ = prefix_ + "." + rest.left(slash == QDString::npos ? rest.getLength() : slash);
            key_ = slash == QDString::npos ? QDString() : rest.substr(slash + 1, QDString::npos);
        }
    }
    // A path that already names a domain of the prefix keeps that domain.
    if (tested.startsWith(prefix_) == QDStatus::eYes) {
        // Example: "a.b.App/Key" with prefix "a.b" gives the domain "a.b.App" and the key "Key",
        // overriding any maker mapping made above.
        const size_t slash = rest.find("/");
        domain_ = slash == QDString::npos ? rest : rest.left(slash);
        key_ = slash == QDString::npos ? QDString() : rest.substr(slash + 1, QDString::npos);
    }
}

File QDClearEntry::file() const {
    // A file is named by the domain together with the user and host scopes.
    return File{toStd(domain_), user_, host_};
}

std::string QDClearEntry::preferencesKey(const QDString& name) const {
    // Example: key "Sub" and name "Size" give "Sub/Size"; an empty key gives the name alone.
    return key_.isEmpty() == QDStatus::eYes ? toStd(name) : toStd(key_) + "/" + toStd(name);
}

QDResult QDClearEntry::readValue(const QDString& name, std::optional<PrefValue>& out) {
    const std::string key = preferencesKey(name);
    QDMutexLock lock(registryMutex());
    PrefTable own;
    const PrefTable* values = nullptr;
    // The reading includes values still queued, so a value written behind reads back before it
    // reaches the file.
    QD_RETURN_IF_ERROR(readingOf(file(), own, values));
    const auto found = values->find(key);
    // Reset first, so a missing record reads as empty rather than as whatever out held.
    out.reset();
    if (found != values->end()) {
        out = found->second;
    }
    return QDError::eNoError;
}

QDResult QDClearEntry::writeValue(const QDString& name, std::optional<PrefValue> value) {
    const std::string key = preferencesKey(name);
    if (writeBehind_ != nullptr) {
        QD_RETURN_IF_ERROR(checkWritable(key, value));
        // The thread's group reading is dropped so its next read sees the queued value.
        forgetReading(file());
        QDSettingsWriteQueue::instance().push(file(), key, std::move(value), writeBehind_);
        return QDError::eNoError;
    }
    QDMutexLock lock(registryMutex());
    // A direct write: the values queued for the file go in first, then this key is set, or erased
    // when value is empty.
    QD_RETURN_IF_ERROR(updatePrefs(file(), [&key, &value](PrefTable& values) {
        if (value) {
            values.insert_or_assign(key, *value);
        } else {
            values.erase(key);
        }
    }));
    return QDError::eNoError;
}
