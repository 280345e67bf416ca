// Reading the meeting service's JSON answers without trusting their shape: a value of another type than
// the one expected counts as missing, and nothing here throws. Stateless; safe on any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace app::rest {

// The member key of object when object is an object and that member exists; null otherwise.
const nlohmann::json* memberOf(const nlohmann::json& object, const char* key);
// The member when it is an object; null otherwise.
const nlohmann::json* objectAt(const nlohmann::json& object, const char* key);
// The member's text when it is a JSON string; none otherwise.
std::optional<std::string> textAt(const nlohmann::json& object, const char* key);
// The member's truth: true, or a number other than 0; false for anything else, and when it is missing.
bool flagAt(const nlohmann::json& object, const char* key);

}  // namespace app::rest
