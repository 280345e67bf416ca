// The meeting service's meeting identifiers: decimal digits, which the application writes into join links
// and request paths. Stateless; safe on any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace app::rest {

// Whether text is one or more decimal digits.
bool isMeetingId(const std::string& text);
// The identifier of an answer's "meetingId": a text of decimal digits as it is, a whole number from 0 as
// its decimal text; none for anything else.
std::optional<std::string> meetingIdOf(const nlohmann::json& value);

}  // namespace app::rest
