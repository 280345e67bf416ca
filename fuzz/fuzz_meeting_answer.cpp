// libFuzzer target for the meeting service's answers: any text that parses as JSON goes through the
// create answer's meeting record and its invitation text, and through the profile's user. A join link
// names the identifier's digits only, and the invitation holds the link whenever there is one.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/rest/VTRAPI.h"
#include "app/rest/VTRCreateMeetingAgent.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json answer =
        nlohmann::json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (answer.is_discarded()) {
        return 0;
    }
    app::meeting::VTRMeeting meeting =
        app::rest::VTRCreateMeetingAgent::parseMeeting(answer, "www.palvo.example");
    const std::string link = meeting.getJoinLink();
    if (meeting.meetingId()) {
        const std::string& meetingId = *meeting.meetingId();
        fuzz::check(!meetingId.empty() && meetingId.find_first_not_of("0123456789") == std::string::npos,
                    "an identifier is digits");
        fuzz::check(link == "https://www.palvo.example/join/" + meetingId, "the link names the identifier");
    } else {
        fuzz::check(link.empty(), "no identifier, no link");
    }
    const std::string invitation = meeting.getInvitationText();
    fuzz::check(invitation.find(link) != std::string::npos, "the invitation holds the link");
    fuzz::check(!link.empty() || invitation.empty(), "no link, no invitation");
    app::rest::VTRAPI::userFromProfile(answer);
    return 0;
}
