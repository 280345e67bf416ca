// One accessibility element of another application (Outlook's event editor and its fields), as the
// Outlook automation reads and drives it: its children and usual attributes are read once and cached
// for the object's life (a read that fails leaves the cache empty, so the next call asks again); the
// live attributes (selected text range, focus, main window, front application, menu command character)
// are read at every call. Failures are logged with the accessibility error's text and become empty
// results. Every call goes through VTRAXUIElementWrapper. Holds the element's handle, a plain value.
// No locks: one thread at a time, the main thread in the create flow.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/AxValue.h"

namespace app::outlook {

class VTRAXUIElement;
using VTRAXUIElementPtr = std::shared_ptr<VTRAXUIElement>;

class VTRAXUIElement {
public:
    using AxElement = platform::desktop::AxElement;
    using AxRange = platform::desktop::AxRange;
    using AxValue = platform::desktop::AxValue;
    using Childs = std::vector<VTRAXUIElementPtr>;

    // The most children read in one call: 99999.
    static constexpr size_t kMaxChilds = 99999;

    // An element for the handle.
    static VTRAXUIElementPtr initWithElementRef(const AxElement& elementRef);
    // The application element of the process.
    static VTRAXUIElementPtr initWithProcessId(int processId);

    // "AXChildren": one new element per child, in the element's order; none when they cannot be read.
    const std::optional<Childs>& childs();
    // "AXWindows" of an application element: one new element per window it has open, shown or not (a
    // minimised one, one on another workspace); none when they cannot be read. Read at every call.
    std::optional<Childs> windows();
    // "AXValue" as read, whatever its kind, from one cache each.
    const std::optional<AxValue>& valueString();
    const std::optional<AxValue>& valueDate();
    const std::optional<AxValue>& valueNumber();
    // "AXIdentifier", "AXRoleDescription", "AXRole" as read.
    const std::optional<AxValue>& identifier();
    const std::optional<AxValue>& roleDescription();
    const std::optional<AxValue>& role();

    // Only stores.
    void setChilds(std::optional<Childs> childs) { childs_ = std::move(childs); }
    // Store the value in the cache, then write it to the element when it can be set there.
    void setValueString(const AxValue& value);
    void setValueDate(const AxValue& value);
    void setValueNumber(const AxValue& value);
    void setIdentifier(const AxValue& value);
    void setRoleDescription(const AxValue& value);

    // "AXSelectedTextRange"; location 0 and length 0 when it cannot be read.
    AxRange selectedTextRange();
    // Writes "AXSelectedTextRange" when it can be set.
    void setSelectedTextRange(const AxRange& range);
    // The boolean attributes: YES only when read as true. Their setters write without asking first.
    bool focused();
    void setFocused(bool focused);
    bool isMain();
    void setIsMain(bool isMain);
    bool frontmost();
    void setFrontmost(bool frontmost);
    // "AXMenuItemCmdChar" as read; none when it cannot be read.
    std::optional<AxValue> menuItemCommandCharacter();
    // Performs "AXPress"; its result is not reported.
    void press();

    // The attribute's value; none, with a log line (but for "AXIdentifier"), when it cannot be read.
    std::optional<AxValue> getAttribute(const std::string& attribute);
    // Whether the attribute can be set; NO, with a log line, when that cannot be read.
    bool isMutableAttribute(const std::string& attribute);
    // Writes the attribute; a failure is logged only.
    void setAttribute(const std::string& attribute, const AxValue& value);
    // "AXError <code> " followed by the code's text; the prefix alone for a code without one.
    static std::string getStringFromReturnError(int code);

    const AxElement& elementRef() const { return elementRef_; }
    void setElementRef(const AxElement& elementRef) { elementRef_ = elementRef; }

    // Prefer initWithElementRef, which shares the element as the children lists do.
    explicit VTRAXUIElement(AxElement elementRef) : elementRef_(std::move(elementRef)) {}

private:
    // The cache, filled from the attribute when empty.
    const std::optional<AxValue>& cached(std::optional<AxValue>& cache, const char* attribute);
    // Stores value in cache, then writes it when the attribute can be set.
    void storeAndWrite(std::optional<AxValue>& cache, const char* attribute, const AxValue& value);
    bool booleanAttribute(const char* attribute);
    // One new element per element of the list attribute; none, logged, when it cannot be read.
    std::optional<Childs> elements(const char* attribute);

    AxElement elementRef_;
    std::optional<Childs> childs_;  // none until read
    std::optional<AxValue> valueString_;
    std::optional<AxValue> valueDate_;
    std::optional<AxValue> valueNumber_;
    std::optional<AxValue> identifier_;
    std::optional<AxValue> roleDescription_;
    std::optional<AxValue> role_;
};

}  // namespace app::outlook
