/*
 * Maps key lookups and edits onto one preferences domain. Each call builds a fresh store for the
 * domain. A read loads the whole table and picks out one key. A change runs inside a single update
 * of the store. Anything the store reports is turned into log lines, while callers get only a
 * value, none, or false.
 */
#include "platform/defaults/UserDefaults.h"

#include <cstring>
#include <utility>

#include "platform/prefs/PrefStore.h"

namespace platform::defaults {

namespace {

using prefs::PrefReport;
using prefs::PrefStore;
using prefs::PrefTable;
using prefs::PrefValue;

// A new store on each call, so nothing is cached between reads.
PrefStore storeOf(const std::string& domain) {
    return PrefStore(domain, prefs::UserScope::kCurrentUser, prefs::HostScope::kAnyHost);
}

// Damaged files that were set aside are logged one by one. A refusal from the store outranks the
// error code, which is read as an errno value for strerror. Nothing is logged when the log line is
// empty.
void report(const logline::LogLine& log, const std::string& domain, const char* action, int error,
            const PrefReport& found) {
    if (!log) {
        return;
    }
    for (const std::string& path : found.keptAside) {
        log("User defaults " + domain + ": a damaged file was set aside as " + path);
    }
    if (!found.refusal.empty()) {
        log("User defaults " + domain + ": " + found.refusal);
    } else if (error != 0) {
        log("User defaults " + domain + ": " + action + " failed: " + std::strerror(error));
    }
}

}  // namespace

UserDefaults::UserDefaults(logline::LogLine log, std::string domain)
    : domain_(std::move(domain)), log_(std::move(log)) {}

std::optional<PrefValue> UserDefaults::object(const std::string& key) const {
    PrefTable values;
    PrefReport found;
    const int error = storeOf(domain_).read(values, &found);
    report(log_, domain_, "reading", error, found);
    const auto entry = values.find(key);
    // A failed read yields none even if the table holds the key. The table is a local, so its
    // entry is moved out.
    if (error != 0 || entry == values.end()) {
        return std::nullopt;
    }
    return std::move(entry->second);
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    std::optional<PrefValue> value = object(key);
    if (!value || value->asText() == nullptr) {
        return std::nullopt;
    }
    return *value->asText();
}

std::optional<PrefValue::Dictionary> UserDefaults::dictionary(const std::string& key) const {
    std::optional<PrefValue> value = object(key);
    if (!value || value->asDictionary() == nullptr) {
        return std::nullopt;
    }
    return *value->asDictionary();
}

bool UserDefaults::set(const std::string& key, PrefValue value) const {
    return change(key, std::move(value));
}

bool UserDefaults::remove(const std::string& key) const {
    return change(key, std::nullopt);
}

// Runs inside the store's update. An absent value erases the key, and erasing a missing key is no
// change, so removing nothing still returns true.
bool UserDefaults::change(const std::string& key, const std::optional<PrefValue>& value) const {
    PrefReport found;
    const int error = storeOf(domain_).update(
        [&](PrefTable& values) {
            if (value) {
                values.insert_or_assign(key, *value);
            } else {
                values.erase(key);
            }
        },
        &found);
    report(log_, domain_, "writing", error, found);
    return error == 0;
}

}  // namespace platform::defaults
