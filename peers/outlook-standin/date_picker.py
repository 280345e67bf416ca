"""A date and time picker whose accessible value is the moment in seconds since the epoch (UTC), as the
application reads Outlook's pickers: a date, not a text to parse."""

from datetime import datetime, timezone

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

from accessible import ROLE_DATE_EDITOR, present  # noqa: E402

# The range the picker covers: the epoch to the last second of the year 9999, all a date can show.
LATEST = 253402300799.0
# One step of the picker: a minute.
STEP = 60.0


class DatePicker(Gtk.Scale):
    def __init__(self, seconds, ident, name):
        super().__init__(orientation=Gtk.Orientation.HORIZONTAL,
                         adjustment=Gtk.Adjustment(value=seconds, lower=0, upper=LATEST, step_increment=STEP,
                                                   page_increment=3600))
        self.set_digits(0)
        self.set_draw_value(True)
        self.set_size_request(320, -1)
        self.connect("format-value", lambda _scale, value: _date_text(value))
        present(self, role=ROLE_DATE_EDITOR, ident=ident, name=name)

    def seconds(self):
        return int(self.get_value())


def _date_text(seconds):
    return datetime.fromtimestamp(seconds, timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
