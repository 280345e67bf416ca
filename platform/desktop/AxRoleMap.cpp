/*
 * Maps an AT-SPI role number to the role name and description an element shows, and picks what
 * kind of value its AXValue holds. roleOf settles the three text roles by line count first, then
 * searches kRoles in order, and falls back to AXUnknown. valueKindOf works through a short, fixed
 * order of cases using the role and which interfaces the element has. Nothing is stored between
 * calls.
 */
#include "platform/desktop/AxRoleMap.h"

namespace platform::desktop {

namespace {

// One row of the role table: an AT-SPI role and what it shows as.
struct RoleEntry {
    AtspiRole atspi;
    AxRole ax;
};

constexpr AxRole kTextArea{"AXTextArea", "text entry area"};
constexpr AxRole kTextField{"AXTextField", "text field"};
constexpr AxRole kUnknown{"AXUnknown", "unknown"};

// Text roles are decided by their lines, outside the table.
constexpr RoleEntry kRoles[] = {
    {AtspiRole::kApplication, {"AXApplication", "application"}},
    {AtspiRole::kFrame, {"AXWindow", "standard window"}},
    {AtspiRole::kWindow, {"AXWindow", "standard window"}},
    {AtspiRole::kDialog, {"AXWindow", "dialog"}},
    {AtspiRole::kPanel, {"AXGroup", "group"}},
    {AtspiRole::kFiller, {"AXGroup", "group"}},
    {AtspiRole::kGrouping, {"AXGroup", "group"}},
    {AtspiRole::kSection, {"AXGroup", "group"}},
    {AtspiRole::kForm, {"AXGroup", "group"}},
    {AtspiRole::kSplitPane, {"AXSplitGroup", "split group"}},
    {AtspiRole::kPageTabList, {"AXTabGroup", "tab group"}},
    {AtspiRole::kPageTab, {"AXRadioButton", "tab"}},
    {AtspiRole::kScrollPane, {"AXScrollArea", "scroll area"}},
    {AtspiRole::kCanvas, {"AXLayoutArea", "layout area"}},
    {AtspiRole::kDrawingArea, {"AXLayoutArea", "layout area"}},
    {AtspiRole::kDocumentWeb, {"AXWebArea", "HTML content"}},
    {AtspiRole::kPushButton, {"AXButton", "button"}},
    {AtspiRole::kToggleButton, {"AXCheckBox", "toggle button"}},
    {AtspiRole::kCheckBox, {"AXCheckBox", "check box"}},
    {AtspiRole::kRadioButton, {"AXRadioButton", "radio button"}},
    {AtspiRole::kDateEditor, {"AXDateField", "date field"}},
    {AtspiRole::kLabel, {"AXStaticText", "text"}},
    {AtspiRole::kStatic, {"AXStaticText", "text"}},
    {AtspiRole::kComboBox, {"AXComboBox", "combo box"}},
    {AtspiRole::kMenuBar, {"AXMenuBar", "menu bar"}},
    {AtspiRole::kMenu, {"AXMenu", "menu"}},
    {AtspiRole::kMenuItem, {"AXMenuItem", "menu item"}},
    {AtspiRole::kCheckMenuItem, {"AXMenuItem", "menu item"}},
    {AtspiRole::kRadioMenuItem, {"AXMenuItem", "menu item"}},
    {AtspiRole::kToolBar, {"AXToolbar", "toolbar"}},
    {AtspiRole::kImage, {"AXImage", "image"}},
    {AtspiRole::kIcon, {"AXImage", "image"}},
    {AtspiRole::kList, {"AXList", "list"}},
    {AtspiRole::kListBox, {"AXList", "list"}},
    {AtspiRole::kListItem, {"AXGroup", "group"}},
    {AtspiRole::kTable, {"AXTable", "table"}},
    {AtspiRole::kTreeTable, {"AXOutline", "outline"}},
    {AtspiRole::kTree, {"AXOutline", "outline"}},
    {AtspiRole::kTableCell, {"AXCell", "cell"}},
    {AtspiRole::kSlider, {"AXSlider", "slider"}},
    {AtspiRole::kSpinButton, {"AXIncrementor", "stepper"}},
    {AtspiRole::kProgressBar, {"AXProgressIndicator", "progress indicator"}},
    {AtspiRole::kScrollBar, {"AXScrollBar", "scroll bar"}},
    {AtspiRole::kLink, {"AXLink", "link"}},
    {AtspiRole::kHeading, {"AXHeading", "heading"}},
};

// kText, kEntry and kPasswordText: the roles whose name depends on multiLine.
bool isTextRole(uint32_t role) {
    return role == static_cast<uint32_t>(AtspiRole::kText) ||
           role == static_cast<uint32_t>(AtspiRole::kEntry) ||
           role == static_cast<uint32_t>(AtspiRole::kPasswordText);
}

}  // namespace

AxRole AxRoleMap::roleOf(uint32_t atspiRole, bool multiLine) {
    // Checked before the table, so text roles never reach it: role 61 (kText) gives AXTextArea
    // with multiLine and AXTextField without.
    if (isTextRole(atspiRole)) {
        return multiLine ? kTextArea : kTextField;
    }
    // A linear search in which several AT-SPI roles share one output, and a role that is not
    // listed, such as 9999, gives kUnknown.
    for (const RoleEntry& entry : kRoles) {
        if (static_cast<uint32_t>(entry.atspi) == atspiRole) {
            return entry.ax;
        }
    }
    return kUnknown;
}

AxValueKind AxRoleMap::valueKindOf(uint32_t atspiRole, bool hasText, bool hasValue) {
    // A date editor without the Value interface is not a date; it falls through to its text, or to
    // none.
    if (atspiRole == static_cast<uint32_t>(AtspiRole::kDateEditor) && hasValue) {
        return AxValueKind::kDate;
    }
    // Only kCheckBox gives a check state, even when it has text. kToggleButton, though it shows as
    // AXCheckBox, falls through to text, number or none.
    if (atspiRole == static_cast<uint32_t>(AtspiRole::kCheckBox)) {
        return AxValueKind::kCheckState;
    }
    // Text wins over a number, so a slider with both interfaces gives kText.
    if (hasText) {
        return AxValueKind::kText;
    }
    return hasValue ? AxValueKind::kNumber : AxValueKind::kNone;
}

}  // namespace platform::desktop
