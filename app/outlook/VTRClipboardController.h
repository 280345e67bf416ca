// Puts a text on the desktop's clipboard as RTF, ready to be pasted: the RTF is built first, then the
// clipboard taken, so a failure leaves the previous content in place. The clipboard's owner thread lives
// from the first call to the process's end. Stateless apart from it; the main thread.
#pragma once

#include <string>

namespace app::outlook {

class VTRClipboardController {
public:
    // Makes the text, as RTF ("text/rtf"), the clipboard's only content. False, with a log line, when the
    // clipboard could not be taken (no display, text too large, refused).
    static bool setClipboard(const std::string& text);
};

}  // namespace app::outlook
