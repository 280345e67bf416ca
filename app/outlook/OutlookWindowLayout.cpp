/*
 * Holds the ten layouts as one constant table in code order 1 to 10, plus two linear lookups into
 * it. Each entry gives the window identifier, the log name, the six field identifiers and the role
 * and description of the group holding the fields. Layout 1 uses a plain group and its own field
 * identifiers. Layouts 2 to 10 use a split group and share the time-picker and checkbox names
 * below. The returned pointers point into static storage, so they stay valid for the life of the
 * program and must not be freed.
 */
#include "app/outlook/OutlookWindowLayout.h"

#include <iterator>

namespace app::outlook {

namespace {

// The role of the holding group and its English description. Only layout 1 uses the plain group;
// all later layouts use the split group.
constexpr char kGroup[] = "AXGroup";
constexpr char kGroupDescription[] = "group";
constexpr char kSplitGroup[] = "AXSplitGroup";
constexpr char kSplitGroupDescription[] = "split group";
constexpr char kStart[] = "Start Time Picker";
constexpr char kEnd[] = "End Time Picker";
constexpr char kAllDay[] = "All Day Event Checkbox";

// By code; the later layouts share the identifiers of their fields.
constexpr OutlookWindowLayout kLayouts[] = {
    {1, "_NS:99", "2011", "_NS:182", "_NS:165", "_NS:310", "_NS:281", "_NS:10", "_NS:214", kGroup,
     kGroupDescription},
    {2, "_NS:199", "2016", "_NS:575", "_NS:542", kStart, kEnd, kAllDay, "_NS:170", kSplitGroup,
     kSplitGroupDescription},
    {3, "_NS:204", "2016_14", "_NS:576", "_NS:542", kStart, kEnd, kAllDay, "_NS:170", kSplitGroup,
     kSplitGroupDescription},
    {4, "_NS:203", "2016_15", "_NS:574", "_NS:539", kStart, kEnd, kAllDay, "_NS:170", kSplitGroup,
     kSplitGroupDescription},
    {5, "_NS:196", "2016_17", "Subject Text Field", "Location Text Field Cell", kStart, kEnd, kAllDay,
     "Recurrence Label", kSplitGroup, kSplitGroupDescription},
    {6, "_NS:191", "2016_18", "Subject Text Field", "Location Text Field Cell", kStart, kEnd, kAllDay,
     "Recurrence Label", kSplitGroup, kSplitGroupDescription},
    {7, "_NS:198", "16.10", "Subject Text Field", "Location Text Field Cell", kStart, kEnd, kAllDay,
     "Recurrence Label", kSplitGroup, kSplitGroupDescription},
    {8, "_NS:202", "16.18", "Subject Text Field", "Location Text Field Cell", kStart, kEnd, kAllDay,
     "Recurrence Label", kSplitGroup, kSplitGroupDescription},
    {9, "_NS:206", "16.19", "Subject Text Field", "Location Text Field Cell", kStart, kEnd, kAllDay,
     "Recurrence Label", kSplitGroup, kSplitGroupDescription},
    {10, "_NS:214", "16.27", "Subject Text Field", "Location Text Field Cell", kStart, kEnd, kAllDay,
     "Recurrence Label", kSplitGroup, kSplitGroupDescription},
};

}  // namespace

// Scans from code 1 upward and returns the first match. Codes 1 to 10 each appear once, so
// withCode(3) gives the "2016_14" layout, while 0 or 11 give null.
const OutlookWindowLayout* OutlookWindowLayout::withCode(int64_t code) {
    for (const OutlookWindowLayout& layout : kLayouts) {
        if (layout.code == code) {
            return &layout;
        }
    }
    return nullptr;
}

const OutlookWindowLayout* OutlookWindowLayout::withWindowId(const std::string& identifier) {
    // Scans from layout 10 down to 1, so if a window identifier were ever shared, the latest
    // layout would win. For example, "_NS:204" finds layout 3. Only windowId is compared, never
    // the field identifiers.
    for (auto layout = std::rbegin(kLayouts); layout != std::rend(kLayouts); ++layout) {
        if (identifier == layout->windowId) {
            return &*layout;
        }
    }
    return nullptr;
}

}  // namespace app::outlook
