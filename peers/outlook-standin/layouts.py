"""The ten editor-window layouts the stand-in can show.

Each layout fixes the window's accessible identifier, the identifiers of its fields (and the alternate
spellings some releases use), the kind of group that holds the fields and the form of its ribbon. The
application keeps a table of its own; this one is spelled out separately, so that a wrong entry on
either side makes a test fail.
"""

from dataclasses import dataclass, field
from typing import Dict

# The field keys an editor may carry, in the order they appear in its main group.
FIELD_KEYS = ("subject", "location", "start", "end", "all_day", "recurrence")

RIBBON_2011 = "2011"
RIBBON_2016 = "2016"

# The kinds of group that hold an editor's fields.
MAIN_GROUP = "group"
MAIN_SPLIT = "split"


@dataclass(frozen=True)
class Layout:
    code: int
    window_id: str
    name: str
    # Field key to the identifier of its element.
    field_ids: Dict[str, str]
    # Field key to the other identifier the same element carries in some windows of this layout.
    alternate_ids: Dict[str, str] = field(default_factory=dict)

    @property
    def main_group(self):
        return MAIN_GROUP if self.code == 1 else MAIN_SPLIT

    @property
    def ribbon(self):
        return RIBBON_2011 if self.code == 1 else RIBBON_2016

    def field_id(self, key, alternate=False):
        if alternate and key in self.alternate_ids:
            return self.alternate_ids[key]
        return self.field_ids[key]


def _fields(subject, location, start, end, all_day, recurrence):
    return dict(zip(FIELD_KEYS, (subject, location, start, end, all_day, recurrence)))


_FIELDS_2016 = _fields("_NS:575", "_NS:542", "Start Time Picker", "End Time Picker", "All Day Event Checkbox",
                       "_NS:170")
_FIELDS_LATER = _fields("Subject Text Field", "Location Text Field Cell", "Start Time Picker", "End Time Picker",
                        "All Day Event Checkbox", "Recurrence Label")
_ALTERNATES_LATER = {"subject": "Subject_Text", "location": "Location_Text"}

LAYOUTS = {
    layout.code: layout
    for layout in (
        Layout(1, "_NS:99", "2011", _fields("_NS:182", "_NS:165", "_NS:310", "_NS:281", "_NS:10", "_NS:214"),
               {"start": "_NS:311", "end": "_NS:282"}),
        Layout(2, "_NS:199", "2016", _FIELDS_2016),
        Layout(3, "_NS:204", "2016_14", {**_FIELDS_2016, "subject": "_NS:576"}),
        Layout(4, "_NS:203", "2016_15", {**_FIELDS_2016, "subject": "_NS:574", "location": "_NS:539"}),
        Layout(5, "_NS:196", "2016_17", _FIELDS_LATER, _ALTERNATES_LATER),
        Layout(6, "_NS:191", "2016_18", _FIELDS_LATER, _ALTERNATES_LATER),
        Layout(7, "_NS:198", "16.10", _FIELDS_LATER, _ALTERNATES_LATER),
        Layout(8, "_NS:202", "16.18", _FIELDS_LATER, _ALTERNATES_LATER),
        Layout(9, "_NS:206", "16.19", _FIELDS_LATER, _ALTERNATES_LATER),
        Layout(10, "_NS:214", "16.27", _FIELDS_LATER, _ALTERNATES_LATER),
    )
}

# The identifier of a body that is a text element of its own.
BODY_ID = "Body"
