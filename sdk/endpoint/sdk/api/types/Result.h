// A public failure report as a value: the public code and the failure's path as text, one line per
// layer joined by "\n\t". Copies share the text, which is never changed in place: appending gives the
// appending copy a text of its own, so the other copies keep theirs. One thread at a time changes a
// Result; copies may be read on several threads.
#pragma once

#include <vantor/foundation/RCode.h>

#include <memory>
#include <string>
#include <string_view>

#include "qdrt/core/QDResult.h"

namespace endpoint::sdk::api::types {

class Result {
public:
    // Code 0, no text.
    Result() = default;
    explicit Result(vantor::RCode code) : code_(code) {}
    // The text becomes the first line; an empty text or a null one adds none.
    Result(vantor::RCode code, const std::string& text);
    Result(vantor::RCode code, const char* text);

    // The public code and text of an internal result: its mapped code and its error history.
    static Result fromQDResult(const QDResult& result);
    // A result with the internal code of this one's public code, and this one's text when there is one.
    QDResult toQDResult() const;

    // Adds a line, after "\n\t" when there is a text already. 2005 for a null line, 2004 when the
    // text cannot be made, else 2000.
    QDResult appendText(const char* line);
    QDResult appendText(const std::string& line);

    vantor::RCode code() const { return code_; }
    // A shared empty text when there is none.
    const std::string& text() const;

private:
    QDResult appendLine(std::string_view line);

    vantor::RCode code_ = 0;
    std::shared_ptr<const std::string> text_;  // null until the first line; shared by copies
};

}  // namespace endpoint::sdk::api::types
