#include "app/user/VTRUser.h"

#include <utility>

namespace app::user {

using platform::prefs::PrefValue;

struct VTRUser::Property {
    const char* key;  // the stored form's keys are the properties' names
    std::optional<std::string> VTRUser::*field;
    bool required;  // a stored user without it is no user
};

const VTRUser::Property VTRUser::kProperties[] = {
    {"firstName", &VTRUser::firstName_, true},
    {"lastName", &VTRUser::lastName_, true},
    {"organizerKey", &VTRUser::organizerKey_, true},
    {"accountKey", &VTRUser::accountKey_, false},
    {"email", &VTRUser::email_, true},
};

std::optional<VTRUser> VTRUser::initFromUserDefaults(const platform::defaults::UserDefaults& defaults) {
    const std::optional<PrefValue::Dictionary> stored = defaults.dictionary(kUserInfoKey);
    if (!stored) {
        return std::nullopt;
    }
    VTRUser user;
    for (const Property& property : kProperties) {
        const auto entry = stored->find(property.key);
        const std::string* text = entry != stored->end() ? entry->second.asText() : nullptr;
        if (text != nullptr) {
            user.*property.field = *text;
        } else if (property.required) {
            return std::nullopt;
        }
    }
    return user;
}

void VTRUser::writeToUserDefaults(const platform::defaults::UserDefaults& defaults) const {
    PrefValue::Dictionary stored;
    for (const Property& property : kProperties) {
        const std::optional<std::string>& value = this->*property.field;
        if (!value) {
            return;
        }
        stored.emplace(property.key, PrefValue::text(*value));
    }
    // A failed write is logged by the defaults; the next start then shows the signed-out state.
    (void)defaults.set(kUserInfoKey, PrefValue::dictionary(std::move(stored)));
}

void VTRUser::removeFromUserDefaults(const platform::defaults::UserDefaults& defaults) {
    // As for writing: a failure is logged by the defaults.
    (void)defaults.remove(kUserInfoKey);
}

bool VTRUser::operator==(const VTRUser& other) const {
    for (const Property& property : kProperties) {
        if (this->*property.field != other.*property.field) {
            return false;
        }
    }
    return true;
}

}  // namespace app::user
