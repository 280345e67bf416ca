// How an accessible object of the desktop (AT-SPI role, states, interfaces) shows as an accessibility
// element of the Outlook automation: its role ("AXGroup", "AXSplitGroup", ...) with the English role
// description, and which kind of value its "AXValue" holds. One table, stateless.
#pragma once

#include <cstdint>

namespace platform::desktop {

// The AT-SPI roles the table names (their numbers on the bus).
enum class AtspiRole : uint32_t {
    kCanvas = 6,
    kCheckBox = 7,
    kCheckMenuItem = 8,
    kComboBox = 11,
    kDateEditor = 12,
    kDialog = 16,
    kDrawingArea = 18,
    kFiller = 20,
    kFrame = 23,
    kIcon = 26,
    kImage = 27,
    kLabel = 29,
    kList = 31,
    kListItem = 32,
    kMenu = 33,
    kMenuBar = 34,
    kMenuItem = 35,
    kPageTab = 37,
    kPageTabList = 38,
    kPanel = 39,
    kPasswordText = 40,
    kProgressBar = 42,
    kPushButton = 43,
    kRadioButton = 44,
    kRadioMenuItem = 45,
    kScrollBar = 48,
    kScrollPane = 49,
    kSlider = 51,
    kSpinButton = 52,
    kSplitPane = 53,
    kTable = 55,
    kTableCell = 56,
    kText = 61,
    kToggleButton = 62,
    kToolBar = 63,
    kTree = 65,
    kTreeTable = 66,
    kWindow = 69,
    kApplication = 75,
    kEntry = 79,
    kHeading = 83,
    kSection = 85,
    kForm = 87,
    kLink = 88,
    kDocumentWeb = 95,
    kListBox = 98,
    kGrouping = 99,
    kStatic = 116,
};

struct AxRole {
    const char* role;         // "AXGroup"
    const char* description;  // "group"
};

// What an element's "AXValue" is made of.
enum class AxValueKind {
    kDate,        // the Value interface's current value, seconds since 1970 (UTC)
    kCheckState,  // 1 checked, 2 mixed, 0 neither
    kText,        // the Text interface's whole text
    kNumber,      // the Value interface's current value
    kNone,        // no value
};

class AxRoleMap {
public:
    // The element's role and description; multiLine says whether a text element holds several lines.
    // Roles the table lacks give "AXUnknown", "unknown".
    static AxRole roleOf(uint32_t atspiRole, bool multiLine);

    // The kind of the element's value: a date editor with the Value interface a date, a check box its
    // state, else the Text interface's text, else the Value interface's number, else none.
    static AxValueKind valueKindOf(uint32_t atspiRole, bool hasText, bool hasValue);
};

}  // namespace platform::desktop
