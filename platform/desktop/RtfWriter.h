// Turns a plain text into an RTF document for the clipboard: one font, the text in one paragraph per
// line. Backslash and braces are escaped, each line break (LF, CR or CRLF) becomes "\par", a tab "\tab",
// other control characters a hex escape, and every character past ASCII a signed UTF-16 "\uN?" (two for
// a character beyond the basic plane); bytes that are not UTF-8 become U+FFFD. Stateless.
#pragma once

#include <string>

namespace platform::desktop {

class RtfWriter {
public:
    // The RTF document of the UTF-8 text.
    static std::string document(const std::string& text);
};

}  // namespace platform::desktop
