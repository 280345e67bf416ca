/*
 * Builds a Result's text, extends it, and converts Results to and from internal results. An empty
 * or null text is stored as no text, and text() then returns the shared kNoText. appendLine builds
 * a new string and swaps it in, so copies sharing the old text keep it.
 */
#include "endpoint/sdk/api/types/Result.h"

#include <new>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::sdk::api::types {

namespace {

// text() returns this by reference, so it must outlive every Result; a namespace-scope const does.
const std::string kNoText;

}  // namespace

Result::Result(vantor::RCode code, const std::string& text) : code_(code) {
    if (!text.empty()) {
        text_ = std::make_shared<const std::string>(text);
    }
}

Result::Result(vantor::RCode code, const char* text) : code_(code) {
    // A null or empty text leaves text_ null, as the string overload does.
    if (text != nullptr && *text != '\0') {
        text_ = std::make_shared<const std::string>(text);
    }
}

Result Result::fromQDResult(const QDResult& result) {
    return Result(mapToRCode(result.getCode()), result.getText());
}

QDResult Result::toQDResult() const {
    const QDResultCode code = mapToResultCode(code_);
    if (text().empty()) {
        return code;
    }
    // The text is passed as the argument of "%s" rather than as the format, so a '%' inside it is
    // not read as a directive.
    return QDResult(code, "%s", text().c_str());
}

QDResult Result::appendText(const char* line) {
    QD_CHECK_PARAMETER(line != nullptr);
    return appendLine(line);
}

QDResult Result::appendText(const std::string& line) {
    return appendLine(line);
}

const std::string& Result::text() const {
    return text_ ? *text_ : kNoText;
}

QDResult Result::appendLine(std::string_view line) {
    try {
        auto text = std::make_shared<std::string>();
        if (text_) {
            // Old size plus 2 for the separator plus the line: a 5-character text and a
            // 3-character line reserve 10.
            text->reserve(text_->size() + 2 + line.size());
            text->append(*text_).append("\n\t");
        }
        text->append(line);
        // Swapped in only once the new text is complete; a bad_alloc leaves text_ as it was.
        text_ = std::move(text);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace endpoint::sdk::api::types
