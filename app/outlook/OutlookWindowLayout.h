// The ten known layouts of Outlook's event-editor window, in one table: each layout's code, the
// identifier its window carries, the name it is logged under, the identifiers of its six field elements
// and the role of the group that holds them. The window search and the reading of the event look
// everything up here. Constant data; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace app::outlook {

struct OutlookWindowLayout {
    int64_t code;              // 1 to 10; 1 is the 2011 layout
    const char* windowId;      // the window's "AXIdentifier"
    const char* logName;       // as in "Found event editor window of Outlook 16.27"
    const char* subjectField;  // the identifiers of the field elements
    const char* locationField;
    const char* startDateTimeField;
    const char* endDateTimeField;
    const char* allDayCheckbox;
    const char* recurrenceLabel;
    const char* mainGroupRole;             // the role of the group that holds the fields
    const char* mainGroupRoleDescription;  // its English role description

    // The layout of the code; null for 0 or an unknown code.
    static const OutlookWindowLayout* withCode(int64_t code);
    // The layout whose window carries the identifier, compared from the latest layout to the earliest;
    // null when none does.
    static const OutlookWindowLayout* withWindowId(const std::string& identifier);
};

}  // namespace app::outlook
