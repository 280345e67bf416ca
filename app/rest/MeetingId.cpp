/*
 * Turns a meeting identifier into plain decimal digits, whether the answer carried it as text or
 * as a non-negative JSON integer.
 */
#include "app/rest/MeetingId.h"

#include <cstdint>

namespace app::rest {

bool isMeetingId(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<std::string> meetingIdOf(const nlohmann::json& value) {
    // The number 123 becomes "123" through dump. A negative integer or a float such as 12.0 is
    // refused.
    if (value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)) {
        return value.dump();
    }
    if (value.is_string() && isMeetingId(value.get_ref<const std::string&>())) {
        return value.get<std::string>();
    }
    return std::nullopt;
}

}  // namespace app::rest
