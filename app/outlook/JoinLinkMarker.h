// How the Outlook side recognises the meeting service's join link in an event's text: the marker is the
// service's web domain followed by "/join/", the web domain being the join links' web host (the setting
// ServiceWebHost) without its first label; a host of one label, or an IP address, is taken whole. The
// meeting identifier is the run of decimal digits right after the marker. The domain is matched literally:
// a look-alike host whose dots are other characters is no marker. An immutable value; safe on any thread.
#pragma once

#include <optional>
#include <string>

namespace app::outlook {

class JoinLinkMarker {
public:
    explicit JoinLinkMarker(const std::string& webHost);

    // "<web domain>/join/".
    const std::string& text() const { return marker_; }
    // Whether text holds the marker, compared case-sensitively.
    bool isIn(const std::string& text) const;
    // The digits after the first occurrence of the marker, compared without regard to ASCII case, that
    // is followed by at least one digit; none when there is no such occurrence.
    std::optional<std::string> meetingIdIn(const std::string& text) const;

private:
    std::string marker_;  // "<web domain>/join/"
};

}  // namespace app::outlook
