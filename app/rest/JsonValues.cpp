/*
 * Reads single members of a parsed JSON object by expected type, all through memberOf, so that a
 * value that is not an object, a missing key and a member of another type give the same empty
 * answer (null, none or false). None of these functions throws on an unexpected shape.
 */
#include "app/rest/JsonValues.h"

namespace app::rest {

const nlohmann::json* memberOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

const nlohmann::json* objectAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json* member = memberOf(object, key);
    return member != nullptr && member->is_object() ? member : nullptr;
}

std::optional<std::string> textAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json* member = memberOf(object, key);
    if (member == nullptr || !member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

bool flagAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json* member = memberOf(object, key);
    if (member == nullptr) {
        return false;
    }
    // A JSON true counts as true. The number 1.5 or -1 also counts as true, and 0 or 0.0 as false.
    // The string "true", null, an array or an object all fall through to false.
    if (member->is_boolean()) {
        return member->get<bool>();
    }
    // A number's truth as the platform's number objects give it; NaN never arrives from a JSON parse.
    return member->is_number() && member->get<double>() != 0.0;
}

}  // namespace app::rest
