// Test helper: an AccessibleClient that serves a tree of elements held in memory, for the tests of the
// Outlook automation without a display. Each element has a role (its description from the desktop's
// English role table unless given), an identifier, a value and children; application elements (one a
// process) hold the windows. Calls naming one element's attribute (or only its writes) can be made to
// fail as gone, as a time-out or as no value, and a process can end after a number of calls. Focus and
// selected range are kept per element and can be set, so a test sees what the code under test wrote.
// Header-only; one thread.
//
//     FakeAccessibleTree tree;
//     const AxElement window = tree.add(tree.applicationElement(42), {"AXWindow", "_NS:99"});
//     const AxElement subject = tree.add(window, {"AXTextField", "_NS:182", std::string("Review")});
//     tree.fail(subject, "AXValue", AxError::kCannotComplete);
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/AccessibleClient.h"
#include "platform/desktop/AxRoleMap.h"

namespace platform::testing {

class FakeAccessibleTree : public desktop::AccessibleClient {
public:
    using AxElement = desktop::AxElement;
    using AxError = desktop::AxError;
    using AxRange = desktop::AxRange;
    using AxValue = desktop::AxValue;

    // What one element is. Empty texts and an absent value read as "no value".
    struct Node {
        Node(std::string role = "", std::string identifier = "", std::optional<AxValue> value = std::nullopt)
            : role(std::move(role)), identifier(std::move(identifier)), value(std::move(value)) {}

        std::string role;                            // "AXGroup"
        std::string identifier;                      // "AXIdentifier"
        std::optional<AxValue> value;                // "AXValue"
        std::optional<std::string> roleDescription;  // none: the desktop's description of the role
        std::optional<AxRange> selectedTextRange;    // none: the element has no text selection
    };

    // Where add puts a child by default: after the others.
    static constexpr size_t kLast = SIZE_MAX;

    // Adds a child to parent (an application element or an element added before) at index among its
    // children (past their end: last; 0 for a window that comes to the front) and answers it.
    AxElement add(const AxElement& parent, Node node, size_t index = kLast) {
        Entry& owner = entry(parent);
        const AxElement child{parent.pid, kBus, "/element/" + std::to_string(++lastElement_)};
        owner.children.insert(
            owner.children.begin() + static_cast<std::ptrdiff_t>(std::min(index, owner.children.size())),
            child);
        entries_[keyOf(child)].node = std::move(node);
        return child;
    }
    // Lists an element added before as a further child of parent, as a broken peer might (a loop).
    void link(const AxElement& parent, const AxElement& child) { entry(parent).children.push_back(child); }
    // Every later call naming the attribute of the element ("" for every attribute) answers error; with
    // writesOnly, only the writes of it.
    void fail(const AxElement& element, const std::string& attribute, AxError error,
              bool writesOnly = false) {
        (writesOnly ? entry(element).writeFailures : entry(element).failures)[attribute] = error;
    }
    // Every call on the process's elements after the next calls ones (counted over all elements)
    // answers kInvalidElement, as after the process ended.
    void endProcessAfter(pid_t pid, size_t calls) { endings_[pid] = calls_ + calls; }

    bool focused(const AxElement& element) { return entry(element).focused; }
    std::optional<AxRange> selectedTextRange(const AxElement& element) {
        return entry(element).node.selectedTextRange;
    }
    // The calls answered so far, failed ones included.
    size_t calls() const { return calls_; }

    AxElement applicationElement(pid_t pid) override { return AxElement{pid, "", ""}; }

    AxError copyAttributeValue(const AxElement& element, const std::string& attribute,
                               AxValue& out) override {
        Entry* found = nullptr;
        if (const AxError error = lookUp(element, attribute, found); error != AxError::kSuccess) {
            return error;
        }
        const Node& node = found->node;
        std::optional<AxValue> value;
        if (attribute == "AXRole") {
            value = text(node.role);
        } else if (attribute == "AXRoleDescription") {
            value = text(node.roleDescription ? *node.roleDescription : descriptionOf(node.role));
        } else if (attribute == "AXIdentifier") {
            value = text(node.identifier);
        } else if (attribute == "AXValue") {
            value = node.value;
        } else if (attribute == "AXFocused") {
            value = found->focused;
        } else if (attribute == "AXSelectedTextRange") {
            if (!node.selectedTextRange) {
                return AxError::kAttributeUnsupported;
            }
            value = *node.selectedTextRange;
        } else {
            return AxError::kAttributeUnsupported;
        }
        if (!value) {
            return AxError::kNoValue;
        }
        out = *value;
        return AxError::kSuccess;
    }

    AxError copyAttributeValues(const AxElement& element, const std::string& attribute, size_t index,
                                size_t maxValues, std::vector<AxElement>& out) override {
        Entry* found = nullptr;
        if (const AxError error = lookUp(element, attribute, found); error != AxError::kSuccess) {
            return error;
        }
        // An application's windows are its children: every one the tree holds is shown.
        if (attribute != "AXChildren" && !(attribute == "AXWindows" && element.isApplication())) {
            return AxError::kIllegalArgument;
        }
        out.clear();
        for (size_t at = index; at < found->children.size() && out.size() < maxValues; ++at) {
            out.push_back(found->children[at]);
        }
        return AxError::kSuccess;
    }

    AxError isAttributeSettable(const AxElement& element, const std::string& attribute,
                                bool& settable) override {
        settable = false;
        Entry* found = nullptr;
        if (const AxError error = lookUp(element, attribute, found); error != AxError::kSuccess) {
            return error;
        }
        settable = attribute == "AXFocused" ||
                   (attribute == "AXSelectedTextRange" && found->node.selectedTextRange.has_value());
        return AxError::kSuccess;
    }

    AxError setAttributeValue(const AxElement& element, const std::string& attribute,
                              const AxValue& value) override {
        Entry* found = nullptr;
        if (const AxError error = lookUp(element, attribute, found); error != AxError::kSuccess) {
            return error;
        }
        const auto failure = found->writeFailures.find(attribute);
        if (failure != found->writeFailures.end()) {
            return failure->second;
        }
        const bool* flag = std::get_if<bool>(&value);
        const AxRange* range = std::get_if<AxRange>(&value);
        if (attribute == "AXFocused" && flag != nullptr && *flag) {
            found->focused = true;
            return AxError::kSuccess;
        }
        if (attribute == "AXSelectedTextRange" && range != nullptr && found->node.selectedTextRange) {
            found->node.selectedTextRange = *range;
            return AxError::kSuccess;
        }
        return AxError::kIllegalArgument;
    }

    // The elements have no actions.
    AxError performAction(const AxElement& element, const std::string& action) override {
        Entry* found = nullptr;
        const AxError error = lookUp(element, action, found);
        return error != AxError::kSuccess ? error : AxError::kActionUnsupported;
    }

private:
    static constexpr char kBus[] = ":fake.1";
    // The AT-SPI role numbers to look through for a role's description.
    static constexpr uint32_t kAtspiRoles = 128;

    struct Entry {
        Node node;
        std::vector<AxElement> children;
        bool focused = false;
        std::map<std::string, AxError> failures;       // by attribute; "" for every attribute
        std::map<std::string, AxError> writeFailures;  // the same, for writes only
    };

    static std::string keyOf(const AxElement& element) {
        return element.isApplication() ? "app:" + std::to_string(element.pid) : element.bus + element.path;
    }
    static std::optional<AxValue> text(const std::string& value) {
        return value.empty() ? std::nullopt : std::optional<AxValue>(value);
    }
    static std::string descriptionOf(const std::string& role) {
        for (uint32_t atspi = 0; atspi < kAtspiRoles; ++atspi) {
            for (const bool multiLine : {false, true}) {
                const desktop::AxRole mapped = desktop::AxRoleMap::roleOf(atspi, multiLine);
                if (role == mapped.role) {
                    return mapped.description;
                }
            }
        }
        return "";
    }

    // The element's entry; an application element's is made at first use.
    Entry& entry(const AxElement& element) {
        const auto found = entries_.find(keyOf(element));
        if (found != entries_.end()) {
            return found->second;
        }
        if (!element.isApplication()) {
            throw std::invalid_argument("no such fake element " + keyOf(element));
        }
        return entries_[keyOf(element)];
    }

    // Counts the call and answers its failure, if any; found is the element's entry on success. An
    // application element not seen before is a process without windows.
    AxError lookUp(const AxElement& element, const std::string& attribute, Entry*& found) {
        ++calls_;
        const auto ending = endings_.find(element.pid);
        if (ending != endings_.end() && calls_ > ending->second) {
            return AxError::kInvalidElement;
        }
        const auto at = entries_.find(keyOf(element));
        if (at == entries_.end() && !element.isApplication()) {
            return AxError::kInvalidElement;
        }
        Entry& known = at != entries_.end() ? at->second : entries_[keyOf(element)];
        for (const std::string& key : {attribute, std::string()}) {
            const auto failure = known.failures.find(key);
            if (failure != known.failures.end()) {
                return failure->second;
            }
        }
        found = &known;
        return AxError::kSuccess;
    }

    std::map<std::string, Entry> entries_;  // by keyOf
    std::map<pid_t, size_t> endings_;       // by process: the count of calls after which it is gone
    uint64_t lastElement_ = 0;              // numbers the elements' paths
    size_t calls_ = 0;                      // calls answered
};

}  // namespace platform::testing
