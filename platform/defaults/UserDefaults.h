// The application's user defaults: the values of one preferences domain of the current user on any host
// (platform/prefs), by key. Every read reads the store, every change is one transaction of it, so two
// instances, threads or processes see each other's changes. Damaged files set aside, refused folders and
// failed calls are reported through the log line, never the values. Holds only the domain; safe on any
// thread.
#pragma once

#include <optional>
#include <string>

#include "platform/logline/LogLine.h"
#include "platform/prefs/PrefValue.h"

namespace platform::defaults {

class UserDefaults {
public:
    // The application's own domain.
    static constexpr char kApplicationDomain[] = "com.harlow.PalvoSchedulerForMac";

    explicit UserDefaults(logline::LogLine log, std::string domain = kApplicationDomain);

    const std::string& domain() const { return domain_; }

    // The value under key; none when there is none or the store cannot be read.
    std::optional<prefs::PrefValue> object(const std::string& key) const;
    // The value under key when it is text or a dictionary; none otherwise.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<prefs::PrefValue::Dictionary> dictionary(const std::string& key) const;

    // Stores value under key, replacing what was there. False when the store refused the change.
    bool set(const std::string& key, prefs::PrefValue value) const;
    // Removes the value under key. False when the store refused the change; removing nothing is a success.
    bool remove(const std::string& key) const;

private:
    bool change(const std::string& key, const std::optional<prefs::PrefValue>& value) const;

    std::string domain_;
    logline::LogLine log_;  // may be empty
};

}  // namespace platform::defaults
