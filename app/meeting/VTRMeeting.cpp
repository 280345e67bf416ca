/*
 * Builds a meeting's join link and invitation text from the record's fields. getInvitationText
 * picks a template by audio type and fills its %@ placeholders in order with fill. For the dial-in
 * forms it takes its numbers from sortedNumberLines, which sorts phoneNumbers_ in place and splits
 * it into main and more lines, each group joined by newlines.
 */
#include "app/meeting/VTRMeeting.h"

#include <algorithm>
#include <initializer_list>

namespace app::meeting {

namespace {

constexpr char kHeaderNativeEndpointDisabled[] =
    "Please join my meeting from Google Chrome on your computer.";
constexpr char kHeader[] = "Please join my meeting from your computer, tablet or smartphone.";

// The invitation forms; each %@ takes the next argument.
constexpr char kVoipTemplate[] =
    "\n%@\n%@\n\nUse your microphone and speakers (VOIP) for audio. You'll sound best with a headset.\n";
constexpr char kPstnTemplate[] = "\n%@\n%@\n\nDial in using your phone.\n%@\n\nAccess Code: %@\n%@";
constexpr char kVoipAndPstnTemplate[] =
    "\n%@\n%@\n\nYou can also dial in using your phone.\n%@\n\nAccess Code: %@\n%@";
constexpr char kPrivateTemplate[] = "\n%@\n%@\n\nMessage from the organizer:\n%@\n";
constexpr char kMoreNumbersTemplate[] = "\nMore phone numbers\n%@\n";

constexpr char kPlaceholder[] = "%@";
constexpr char kMainCountryCode[] = "US";  // the main numbers when the account prefers none

// The template with its placeholders replaced by the arguments in order; the arguments are not scanned.
std::string fill(const char* format, std::initializer_list<std::string> arguments) {
    const std::string text = format;
    std::string filled;
    size_t from = 0;
    for (const std::string& argument : arguments) {
        const size_t at = text.find(kPlaceholder, from);
        filled.append(text, from, at - from).append(argument);
        // Adding 2 skips the two characters of the placeholder.
        from = at + 2;
    }
    return filled.append(text, from, std::string::npos);
}

// Lines are separated by newlines, with none after the last; no lines give the empty text.
std::string join(const std::vector<std::string>& lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined.append(i == 0 ? "" : "\n").append(lines[i]);
    }
    return joined;
}

// ASCII letters only, so the comparison does not depend on the locale.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// False when the text is missing; the four-iterator equal also needs equal lengths, so "us"
// matches "US" but "USA" does not.
bool equalsIgnoringCase(const std::optional<std::string>& text, const std::string& expected) {
    return text && std::equal(text->begin(), text->end(), expected.begin(), expected.end(),
                              [](char a, char b) { return upper(a) == upper(b); });
}

}  // namespace

struct VTRMeeting::NumberLines {
    std::vector<std::string> main;  // the preferred numbers, else the US ones, toll-free first
    std::vector<std::string> more;  // the rest, in sorted order
};

// accessCode_ starts as the empty text, not as none, so a new record reads as having a code.
VTRMeeting::VTRMeeting(std::string webHost) : webHost_(std::move(webHost)), accessCode_(std::string()) {}

// Only a missing identifier or meeting type 0 suppresses the link; any other type, even an unknown
// one, gets it.
std::string VTRMeeting::getJoinLink() const {
    if (!meetingId_ || meetingType_ == kMeetingTypeNone) {
        return std::string();
    }
    return "https://" + webHost_ + "/join/" + *meetingId_;
}

std::string VTRMeeting::getInvitationText() {
    if (!meetingId_ || meetingType_ == kMeetingTypeNone) {
        return std::string();
    }
    const NumberLines lines = sortedNumberLines();
    const std::string moreNumbers =
        lines.more.empty() ? std::string() : fill(kMoreNumbersTemplate, {join(lines.more)});
    const std::string header = nativeEndpointDisabled_ ? kHeaderNativeEndpointDisabled : kHeader;
    const std::string link = getJoinLink();
    switch (audioType_) {
        case kAudioTypeVoip:
            return fill(kVoipTemplate, {header, link});
        case kAudioTypePstn:
            return fill(kPstnTemplate,
                        {header, link, join(lines.main), accessCode_.value_or(""), moreNumbers});
        case kAudioTypePrivate:
            return fill(kPrivateTemplate, {header, link, privateMessage_.value_or("")});
        default:
            // None and the combined type; the create agent sets no other.
            return fill(kVoipAndPstnTemplate,
                        {header, link, join(lines.main), accessCode_.value_or(""), moreNumbers});
    }
}

VTRMeeting::NumberLines VTRMeeting::sortedNumberLines() {
    NumberLines lines;
    if (phoneNumbers_.empty()) {
        return lines;
    }
    // One preferred number switches the rule for the whole list: only preferred numbers are then
    // main, and the US rule is not applied.
    const bool anyPreferred = std::any_of(phoneNumbers_.begin(), phoneNumbers_.end(),
                                          [](const VTRPhoneNumber& number) { return number.preferred(); });
    // Stable, so numbers that compare as the same keep the service's order.
    std::stable_sort(phoneNumbers_.begin(), phoneNumbers_.end(),
                     [](const VTRPhoneNumber& a, const VTRPhoneNumber& b) { return a.compare(b) < 0; });
    for (const VTRPhoneNumber& number : phoneNumbers_) {
        const bool isMain = number.preferred() ||
                            (!anyPreferred && equalsIgnoringCase(number.countryCode(), kMainCountryCode));
        if (!isMain) {
            lines.more.push_back(number.getNumberString());
        } else if (number.tollFree()) {
            lines.main.insert(lines.main.begin(), number.getNumberString());
        } else {
            lines.main.push_back(number.getNumberString());
        }
    }
    if (lines.main.empty()) {
        // No main number at all: every line is in more, in sorted order.
        lines.main.push_back(lines.more.front());
        lines.more.erase(lines.more.begin());
        // After the first sorted line moves to main, the second follows only when there are two or
        // more numbers and the second has the same present country code as the first: codes GB,
        // GB, FR give two main lines and one more.
        const std::optional<std::string>& firstCode = phoneNumbers_[0].countryCode();
        if (phoneNumbers_.size() >= 2 && firstCode && phoneNumbers_[1].countryCode() == firstCode) {
            lines.main.push_back(lines.more.front());
            lines.more.erase(lines.more.begin());
        }
    }
    return lines;
}

}  // namespace app::meeting
