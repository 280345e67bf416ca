/*
 * Wraps one accessibility handle. Every read and write goes through VTRAXUIElementWrapper, and
 * each returns an AxError. Any result other than success is logged twice: first the code and the
 * attribute, then the error's text from getStringFromReturnError. Callers then get nullopt, false,
 * an empty range or nothing at all. The usual attributes go through cached(), and their setters
 * first store the value in the cache, then write it only if the attribute is settable. Children
 * and windows are wrapped anew with initWithElementRef, so each list holds fresh shared elements.
 */
#include "app/outlook/VTRAXUIElement.h"

#include <cinttypes>
#include <cstdio>

#include "app/core/AppLog.h"
#include "app/outlook/VTRAXUIElementWrapper.h"

namespace app::outlook {

namespace {

using platform::desktop::AxDate;
using platform::desktop::AxError;
using platform::desktop::codeOf;

// Attribute and action names passed as they are to the accessibility calls.
constexpr char kChildren[] = "AXChildren";
constexpr char kWindows[] = "AXWindows";
constexpr char kValue[] = "AXValue";
constexpr char kIdentifier[] = "AXIdentifier";
constexpr char kRoleDescription[] = "AXRoleDescription";
constexpr char kRole[] = "AXRole";
constexpr char kSelectedTextRange[] = "AXSelectedTextRange";
constexpr char kFocused[] = "AXFocused";
constexpr char kMain[] = "AXMain";
constexpr char kFrontmost[] = "AXFrontmost";
constexpr char kMenuItemCmdChar[] = "AXMenuItemCmdChar";
constexpr char kPress[] = "AXPress";

struct ErrorText {
    AxError code;
    const char* text;
};

// One text per known error code. getStringFromReturnError scans the whole table, and a code
// missing from it gets only the prefix.
constexpr ErrorText kErrorTexts[] = {
    {AxError::kNoValue, "The specified attribute does not have a value."},
    {AxError::kNotImplemented, "The process does not fully support the accessibility API."},
    {AxError::kAttributeUnsupported,
     "The specified AXUIElementRef does not support the specified attribute."},
    {AxError::kCannotComplete, "The function cannot complete because messaging has failed in some way."},
    {AxError::kInvalidElement, "The AXUIElementRef is invalid."},
    {AxError::kIllegalArgument, "One or more of the arguments is an illegal value."},
};

// A value as the log shows it.
std::string describe(const platform::desktop::AxValue& value) {
    char buffer[64];
    // Text is returned as it is, and a flag as "1" or "0". Other kinds are formatted into the
    // buffer, e.g. a range of location 3 and length 5 gives "{3, 5}", and a date of 1.5 gives
    // "1.500 seconds since 1970".
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "1" : "0";
    }
    if (const auto* whole = std::get_if<int64_t>(&value)) {
        std::snprintf(buffer, sizeof(buffer), "%" PRId64, *whole);
    } else if (const auto* number = std::get_if<double>(&value)) {
        std::snprintf(buffer, sizeof(buffer), "%g", *number);
    } else if (const auto* date = std::get_if<AxDate>(&value)) {
        std::snprintf(buffer, sizeof(buffer), "%.3f seconds since 1970", date->secondsSince1970);
    } else {
        // The last remaining kind is read as a range.
        const auto& range = std::get<platform::desktop::AxRange>(value);
        std::snprintf(buffer, sizeof(buffer), "{%" PRIu64 ", %" PRIu64 "}", range.location, range.length);
    }
    return buffer;
}

// The second log line: the text for the code, following the caller's line with the number.
void logErrorText(AxError error) {
    core::AppLog::line(VTRAXUIElement::getStringFromReturnError(codeOf(error)));
}

}  // namespace

// Made shared so that callers and children lists can hold the same element.
VTRAXUIElementPtr VTRAXUIElement::initWithElementRef(const AxElement& elementRef) {
    return std::make_shared<VTRAXUIElement>(elementRef);
}

VTRAXUIElementPtr VTRAXUIElement::initWithProcessId(int processId) {
    return initWithElementRef(VTRAXUIElementWrapper::CreateApplication(processId));
}

// Only a successful read is kept. A failure leaves childs_ empty, so the next call reads again,
// while an empty list that was read successfully stays cached.
const std::optional<VTRAXUIElement::Childs>& VTRAXUIElement::childs() {
    if (!childs_) {
        childs_ = elements(kChildren);
    }
    return childs_;
}

// Read fresh on every call, since windows open and close.
std::optional<VTRAXUIElement::Childs> VTRAXUIElement::windows() {
    return elements(kWindows);
}

std::optional<VTRAXUIElement::Childs> VTRAXUIElement::elements(const char* attribute) {
    std::vector<AxElement> found;
    // Asks for the list from index 0, for at most kMaxChilds handles.
    const AxError result =
        VTRAXUIElementWrapper::CopyAttributeValues(elementRef_, attribute, 0, kMaxChilds, found);
    if (result != AxError::kSuccess) {
        // An element that takes no children at all says so with an illegal argument: not worth a line.
        if (result != AxError::kIllegalArgument) {
            core::AppLog::write("Error %d reading childs", codeOf(result));
            logErrorText(result);
        }
        return std::nullopt;
    }
    Childs made;
    // Each handle gets its own new element, in the order given.
    const size_t count = VTRAXUIElementWrapper::CFArrayGetCount(found);
    for (size_t index = 0; index < count; ++index) {
        made.push_back(initWithElementRef(VTRAXUIElementWrapper::CFArrayGetValueAtIndex(found, index)));
    }
    return made;
}

// The three value getters read the same "AXValue" attribute, but each has its own cache. For
// example, after setValueString, valueDate() still reads the element if its own cache is empty.
const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::valueString() {
    return cached(valueString_, kValue);
}
const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::valueDate() {
    return cached(valueDate_, kValue);
}
const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::valueNumber() {
    return cached(valueNumber_, kValue);
}
const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::identifier() {
    return cached(identifier_, kIdentifier);
}
const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::roleDescription() {
    return cached(roleDescription_, kRoleDescription);
}
const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::role() {
    return cached(role_, kRole);
}

// The cache is updated even when the element refuses the write, so the getter then returns the
// stored value, not the element's.
void VTRAXUIElement::setValueString(const AxValue& value) {
    storeAndWrite(valueString_, kValue, value);
}
void VTRAXUIElement::setValueDate(const AxValue& value) {
    storeAndWrite(valueDate_, kValue, value);
}
void VTRAXUIElement::setValueNumber(const AxValue& value) {
    storeAndWrite(valueNumber_, kValue, value);
}
void VTRAXUIElement::setIdentifier(const AxValue& value) {
    storeAndWrite(identifier_, kIdentifier, value);
}
void VTRAXUIElement::setRoleDescription(const AxValue& value) {
    storeAndWrite(roleDescription_, kRoleDescription, value);
}

// A failed read and a value of some other kind both give {0, 0}, which looks exactly like a real
// empty selection at 0.
VTRAXUIElement::AxRange VTRAXUIElement::selectedTextRange() {
    const std::optional<AxValue> value = getAttribute(kSelectedTextRange);
    const auto* range = value ? std::get_if<AxRange>(&*value) : nullptr;
    return range != nullptr ? *range : AxRange{};
}

void VTRAXUIElement::setSelectedTextRange(const AxRange& range) {
    // An attribute that is not settable is skipped without a line; only a failed settable query is
    // logged.
    if (isMutableAttribute(kSelectedTextRange)) {
        setAttribute(kSelectedTextRange, range);
    }
}

bool VTRAXUIElement::focused() {
    return booleanAttribute(kFocused);
}
// Written without checking whether it can be set; a refusal shows only as a log line from
// setAttribute.
void VTRAXUIElement::setFocused(bool focused) {
    setAttribute(kFocused, focused);
}
bool VTRAXUIElement::isMain() {
    return booleanAttribute(kMain);
}
void VTRAXUIElement::setIsMain(bool isMain) {
    setAttribute(kMain, isMain);
}
bool VTRAXUIElement::frontmost() {
    return booleanAttribute(kFrontmost);
}
void VTRAXUIElement::setFrontmost(bool frontmost) {
    setAttribute(kFrontmost, frontmost);
}

std::optional<VTRAXUIElement::AxValue> VTRAXUIElement::menuItemCommandCharacter() {
    return getAttribute(kMenuItemCmdChar);
}

void VTRAXUIElement::press() {
    // The press's outcome shows in the application, not in its answer.
    (void)VTRAXUIElementWrapper::PerformAction(elementRef_, kPress);
}

// A failure gives nullopt and two log lines, except for "AXIdentifier", which many elements lack
// and which fails silently.
std::optional<VTRAXUIElement::AxValue> VTRAXUIElement::getAttribute(const std::string& attribute) {
    AxValue value;
    const AxError result = VTRAXUIElementWrapper::CopyAttributeValue(elementRef_, attribute, value);
    if (result != AxError::kSuccess) {
        // Most elements carry no identifier: its absence is no failure worth a line.
        if (attribute != kIdentifier) {
            core::AppLog::write("Error %d reading attribute %s", codeOf(result), attribute.c_str());
            logErrorText(result);
        }
        return std::nullopt;
    }
    return value;
}

// If the query fails, the answer is false, so the callers skip the write instead of trying it.
bool VTRAXUIElement::isMutableAttribute(const std::string& attribute) {
    bool settable = false;
    const AxError result = VTRAXUIElementWrapper::IsAttributeSettable(elementRef_, attribute, settable);
    if (result != AxError::kSuccess) {
        core::AppLog::write("Error %d reading IsAttributeSettable for attribute %s", codeOf(result),
                            attribute.c_str());
        logErrorText(result);
        return false;
    }
    return settable;
}

void VTRAXUIElement::setAttribute(const std::string& attribute, const AxValue& value) {
    const AxError result = VTRAXUIElementWrapper::SetAttributeValue(elementRef_, attribute, value);
    if (result != AxError::kSuccess) {
        core::AppLog::write("Error %d setting attribute %s to %s", codeOf(result), attribute.c_str(),
                            describe(value).c_str());
        logErrorText(result);
    }
}

std::string VTRAXUIElement::getStringFromReturnError(int code) {
    // For example, the code of kNoValue gives "AXError <code> The specified attribute does not
    // have a value.", while a code with no entry keeps only the prefix and its trailing space.
    std::string text = "AXError " + std::to_string(code) + " ";
    for (const ErrorText& entry : kErrorTexts) {
        if (codeOf(entry.code) == code) {
            text += entry.text;
        }
    }
    return text;
}

const std::optional<VTRAXUIElement::AxValue>& VTRAXUIElement::cached(std::optional<AxValue>& cache,
                                                                     const char* attribute) {
    // Asks only when the cache is empty. A value that was read successfully is kept for the
    // object's life, even if the element changes later.
    if (!cache) {
        cache = getAttribute(attribute);
    }
    return cache;
}

void VTRAXUIElement::storeAndWrite(std::optional<AxValue>& cache, const char* attribute,
                                   const AxValue& value) {
    // Stored before the write is tried, whatever the write's outcome.
    cache = value;
    if (isMutableAttribute(attribute)) {
        setAttribute(attribute, value);
    }
}

bool VTRAXUIElement::booleanAttribute(const char* attribute) {
    const std::optional<AxValue> value = getAttribute(attribute);
    const bool* flag = value ? std::get_if<bool>(&*value) : nullptr;
    // False when the read fails, when the value is not a bool, or when it is false.
    return flag != nullptr && *flag;
}

}  // namespace app::outlook
