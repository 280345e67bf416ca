// The signed-in user as the meeting service's profile describes them, kept in the user defaults under
// "userInfo" (a dictionary with one text entry a property) so that the next start knows the user before
// any request. A plain value; made, written and removed on the main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace app::user {

class VTRUser {
public:
    // The user defaults key of the stored user.
    static constexpr char kUserInfoKey[] = "userInfo";

    // An empty user, filled through the setters.
    VTRUser() = default;

    // The stored user; none when there is none or it lacks a text "firstName", "lastName",
    // "organizerKey" or "email" ("accountKey" may be missing, and then stays none). An entry of another
    // kind counts as missing.
    static std::optional<VTRUser> initFromUserDefaults(const platform::defaults::UserDefaults& defaults);
    // Stores the user, replacing the stored one, when every property is set; else leaves the store as it
    // was.
    void writeToUserDefaults(const platform::defaults::UserDefaults& defaults) const;
    // Removes the stored user.
    static void removeFromUserDefaults(const platform::defaults::UserDefaults& defaults);

    const std::optional<std::string>& firstName() const { return firstName_; }
    const std::optional<std::string>& lastName() const { return lastName_; }
    const std::optional<std::string>& organizerKey() const { return organizerKey_; }
    const std::optional<std::string>& accountKey() const { return accountKey_; }
    const std::optional<std::string>& email() const { return email_; }
    void setFirstName(std::optional<std::string> value) { firstName_ = std::move(value); }
    void setLastName(std::optional<std::string> value) { lastName_ = std::move(value); }
    void setOrganizerKey(std::optional<std::string> value) { organizerKey_ = std::move(value); }
    void setAccountKey(std::optional<std::string> value) { accountKey_ = std::move(value); }
    void setEmail(std::optional<std::string> value) { email_ = std::move(value); }

    bool operator==(const VTRUser& other) const;

private:
    struct Property;
    static const Property kProperties[];

    std::optional<std::string> firstName_;
    std::optional<std::string> lastName_;
    std::optional<std::string> organizerKey_;  // the profile's "key": the user as meeting organiser
    std::optional<std::string> accountKey_;    // the key of the user's account
    std::optional<std::string> email_;
};

}  // namespace app::user
