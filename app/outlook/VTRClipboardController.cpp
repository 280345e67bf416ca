/*
 * Puts a text on the clipboard as RTF through one process-wide Pasteboard. RtfWriter builds the
 * document before the pasteboard is asked. Each refusal is turned into a log line and false.
 */
#include "app/outlook/VTRClipboardController.h"

#include "app/core/AppLog.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/RtfWriter.h"

namespace app::outlook {

namespace {

// Built at the first call with the application's log sink, and shared by every later call.
platform::desktop::Pasteboard& pasteboard() {
    static platform::desktop::Pasteboard instance(core::AppLog::sink());
    return instance;
}

}  // namespace

bool VTRClipboardController::setClipboard(const std::string& text) {
    using platform::desktop::PasteboardResult;
    // The switch covers each listed result; only kSet returns true.
    switch (pasteboard().setRtf(platform::desktop::RtfWriter::document(text))) {
        case PasteboardResult::kSet:
            return true;
        case PasteboardResult::kNoDisplay:
            core::AppLog::line("The clipboard cannot be set: no display");
            break;
        case PasteboardResult::kTooLarge:
            core::AppLog::line("The clipboard cannot be set: the text is too large");
            break;
        case PasteboardResult::kNotOwner:
            core::AppLog::line("The clipboard cannot be set: the display refused it");
            break;
    }
    // Reached by the three failure cases and by any result outside the listed ones.
    return false;
}

}  // namespace app::outlook
