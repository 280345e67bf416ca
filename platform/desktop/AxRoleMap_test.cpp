/*
 * Checks the role table and the choice of value kind together, row by row, for the same AT-SPI
 * role and flags.
 */
#include "platform/desktop/AxRoleMap.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::desktop {
namespace {

// The role's number on the bus, the form roleOf and valueKindOf take it in.
uint32_t number(AtspiRole role) {
    return static_cast<uint32_t>(role);
}

// Each row gives a role with its line count and interfaces, and the role name, description and
// value kind expected. The rows cover text roles both ways, both branches of the date editor, a
// check box with text and a role number outside the enum.
TEST(AxRoleMapTest, MapsRolesAndValues) {
    const struct {
        AtspiRole atspi;
        bool multiLine;
        bool hasText;
        bool hasValue;
        const char* role;
        const char* description;
        AxValueKind value;
    } cases[] = {
        {AtspiRole::kPanel, false, false, false, "AXGroup", "group", AxValueKind::kNone},
        {AtspiRole::kFiller, false, false, false, "AXGroup", "group", AxValueKind::kNone},
        {AtspiRole::kSplitPane, false, false, true, "AXSplitGroup", "split group", AxValueKind::kNumber},
        {AtspiRole::kPageTabList, false, false, false, "AXTabGroup", "tab group", AxValueKind::kNone},
        {AtspiRole::kScrollPane, false, false, false, "AXScrollArea", "scroll area", AxValueKind::kNone},
        {AtspiRole::kCanvas, false, false, false, "AXLayoutArea", "layout area", AxValueKind::kNone},
        {AtspiRole::kDocumentWeb, false, true, false, "AXWebArea", "HTML content", AxValueKind::kText},
        {AtspiRole::kText, true, true, false, "AXTextArea", "text entry area", AxValueKind::kText},
        {AtspiRole::kText, false, true, false, "AXTextField", "text field", AxValueKind::kText},
        {AtspiRole::kEntry, false, true, false, "AXTextField", "text field", AxValueKind::kText},
        {AtspiRole::kPushButton, false, false, false, "AXButton", "button", AxValueKind::kNone},
        {AtspiRole::kCheckBox, false, true, false, "AXCheckBox", "check box", AxValueKind::kCheckState},
        {AtspiRole::kDateEditor, false, true, true, "AXDateField", "date field", AxValueKind::kDate},
        // A date editor without a number to give shows its text instead.
        {AtspiRole::kDateEditor, false, true, false, "AXDateField", "date field", AxValueKind::kText},
        {AtspiRole::kFrame, false, false, false, "AXWindow", "standard window", AxValueKind::kNone},
        {AtspiRole::kApplication, false, false, false, "AXApplication", "application", AxValueKind::kNone},
        {AtspiRole::kSlider, false, true, true, "AXSlider", "slider", AxValueKind::kText},
        {AtspiRole::kSpinButton, false, false, true, "AXIncrementor", "stepper", AxValueKind::kNumber},
        {static_cast<AtspiRole>(9999), false, false, false, "AXUnknown", "unknown", AxValueKind::kNone},
    };
    for (const auto& c : cases) {
        // The trace shows the role's number, plus "multi-line" for the text rows that set it, so a
        // failing row can be told apart.
        SCOPED_TRACE(std::to_string(number(c.atspi)) + (c.multiLine ? " multi-line" : ""));
        // roleOf looks only at multiLine and valueKindOf only at the two interface flags, so each
        // row checks both calls with its own inputs.
        const AxRole role = AxRoleMap::roleOf(number(c.atspi), c.multiLine);
        EXPECT_STREQ(c.role, role.role);
        EXPECT_STREQ(c.description, role.description);
        // A slider with both interfaces expects kText while a spin button with only Value expects
        // kNumber, showing that text is preferred when both exist.
        EXPECT_EQ(c.value, AxRoleMap::valueKindOf(number(c.atspi), c.hasText, c.hasValue));
    }
}

}  // namespace
}  // namespace platform::desktop
