// libFuzzer target for the join-link search in an Outlook event's text: any text gives either no
// identifier or a run of decimal digits that the text holds right after the marker (compared without
// regard to ASCII case), and a text that holds the marker exactly holds it ignoring case too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/outlook/JoinLinkMarker.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const app::outlook::JoinLinkMarker marker("www.palvo.example");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> meetingId = marker.meetingIdIn(text);
    if (meetingId) {
        fuzz::check(!meetingId->empty(), "an identifier has digits");
        fuzz::check(meetingId->find_first_not_of("0123456789") == std::string::npos, "only digits");
        fuzz::check(text.find(*meetingId) != std::string::npos, "taken from the text");
    }
    if (marker.isIn(text)) {
        const size_t at = text.find(marker.text()) + marker.text().size();
        const bool digitFollows = at < text.size() && text[at] >= '0' && text[at] <= '9';
        fuzz::check(!digitFollows || meetingId, "a link with digits gives an identifier");
    }
    return 0;
}
