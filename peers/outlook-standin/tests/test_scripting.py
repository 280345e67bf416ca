"""The stand-in's calendar and its answer gate, without a display or a bus."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import scripting  # noqa: E402
from scripting import Answers, Calendar  # noqa: E402

ME = "organizer@palvo.example"


class CalendarTest(unittest.TestCase):
    def setUp(self):
        self.calendar = Calendar()

    def test_filters_by_key_and_organizer_in_calendar_order(self):
        late = self.calendar.add({"organizer": ME, "modified": 300, "end": 50})
        other = self.calendar.add({"organizer": "other@x", "modified": 400, "end": 500})
        at_since = self.calendar.add({"organizer": ME, "modified": 200, "end": 100})
        early = self.calendar.add({"organizer": ME, "modified": 199, "end": 600})
        no_end = self.calendar.add({"organizer": ME, "modified": 100})
        no_organizer = self.calendar.add({"modified": 900, "end": 900})
        self.assertEqual(self.calendar.matching("modificationDate", 200, ME), [late, at_since])
        self.assertEqual(self.calendar.matching("endTime", 100, ME), [at_since, early])
        self.assertEqual(self.calendar.matching("endTime", 0, "other@x"), [other])
        self.assertNotIn(no_end, self.calendar.matching("endTime", -1, ME))
        self.assertNotIn(no_organizer, self.calendar.matching("endTime", 0, ""))
        with self.assertRaises(ValueError):
            self.calendar.matching("subject", 0, ME)

    def test_change_remove_and_ids(self):
        first = self.calendar.add({"subject": "A", "content": "x", "modified": 5})
        self.calendar.change(first, {"subject": "B"}, ("content",))
        event = self.calendar.event(first)
        self.assertEqual(event["subject"], "B")
        self.assertNotIn("content", event)
        self.assertGreater(event["modified"], 5, "a change without a date is modified now")
        self.calendar.change(first, {"modified": 7}, ())
        self.assertEqual(self.calendar.event(first)["modified"], 7)
        self.calendar.remove(first)
        self.assertEqual(self.calendar.add({}), first + 1, "Ids are never reused")
        with self.assertRaises(LookupError) as raised:
            self.calendar.event(first)
        self.assertEqual(raised.exception.args[0], scripting.ERROR_NO_EVENT)

    def test_refuses_unknown_fields_and_wrong_types(self):
        cases = (({"colour": "red"}, "unknown"), ({"end": "tomorrow"}, "takes x"), ({"all_day": 1}, "takes b"),
                 ({"start": True}, "takes x"), ({"subject": 3}, "takes s"))
        for fields, message in cases:
            with self.subTest(fields=fields):
                with self.assertRaises(ValueError) as raised:
                    self.calendar.add(fields)
                self.assertIn(message, str(raised.exception))


class FakeInvocation:
    def __init__(self, log, name):
        self._log = log
        self.name = name

    def get_connection(self):
        return self

    def flush_sync(self, _cancellable):
        self._log.append("flush")


class AnswersTest(unittest.TestCase):
    def setUp(self):
        self.answers = Answers()
        self.log = []

    def give(self, name):
        self.answers.give(FakeInvocation(self.log, name), lambda invocation: self.log.append(invocation.name))

    def test_held_answers_follow_in_order_once_released(self):
        self.give("a")
        self.answers.hold(True)
        self.give("b")
        self.give("c")
        self.assertEqual(self.log, ["a"])
        self.answers.hold(False)
        self.assertEqual(self.log, ["a", "b", "c"])

    def test_ends_after_the_count_from_now_and_answers_nothing_more(self):
        self.give("before")
        self.answers.end_after(2)
        self.give("one")
        self.give("two")
        self.give("never")
        self.assertEqual(self.log, ["before", "one", "two", "flush"])


if __name__ == "__main__":
    unittest.main()
