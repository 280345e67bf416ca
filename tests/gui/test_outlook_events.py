"""The program against the stand-in Outlook, as a user meets it: with two event windows open the one in
front gets the meeting; with one open behind another application a new event gets it, the open one
nothing; Outlook's windows count as the window manager shows them (an editor minimised, on another
workspace or withdrawn by another client is not the event in front, though it was open before a new event
is asked for, one on every workspace is shown on each, and of two editors of one title at one place the one
shown here gets the meeting; with the other withdrawn, which twin is in front is unknown, and an editor
behind them gets nothing); after a
paste the event holds its meeting and a second click makes none; a keyring that stops answering freezes
nothing and the session stays signed in; a quit by signal while an alert is open ends the program."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402

import harness  # noqa: E402
from harness import GuiTestCase, Tray  # noqa: E402
from harness.app import create_button  # noqa: E402
from harness.outlook import DAY_S, StandInOutlook  # noqa: E402
from harness.scripting import CALL_TIMEOUT_S, answer, scripted  # noqa: E402
from harness import windows  # noqa: E402
from harness.waiting import run_until  # noqa: E402
from harness.windows import MINIMISED, OTHER_WORKSPACE, activate  # noqa: E402

HAS_MEETING = "This meeting already has a Palvo session."
PAST_EVENT_ALERT = "Oops \u2013 This meeting is scheduled in the past."
# Where the windows the window manager does not show here are put: withdrawn is None.
AWAY = ((MINIMISED, "minimised"), (OTHER_WORKSPACE, "on another workspace"), (None, "withdrawn by another client"))
# Where both twins go: one place, so that only their order tells their X windows apart.
TWIN_PLACE = (140, 90)
# What the program logs at each look-up of the new-event waits that found no new window, and at one that
# passed over a window open before.
WINDOW_WAIT_LINE = "Wait until event window has finished loading"
OPEN_BEFORE_LINE = "The window in front was open before: not the one looked for"


def meetings_created(service):
    return [record for record in service.log() if record["method"] == "POST"
            and record["path"] == "/PLV/rest/v2/meetings"]


class OutlookEventsTest(GuiTestCase):
    def sign_in(self, session):
        """Starts the program, opens its popup and signs in; (app, tray, item)."""
        session.environment["PALVO_LOG_STDERR"] = "1"
        app = session.start_app()
        tray = Tray()
        item = tray.wait_item()
        tray.click(item, "Open Palvo Scheduler")
        app.click(app.button("Sign In"))
        app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")
        return app, tray, item

    def open_popup_anew(self, app, tray, item):
        """Opens the popup from the tray, closing it first when it is open, so that its view is shown anew."""
        if answer("GetPopoverState") != "('Hidden',)":
            tray.click(item, "Open Palvo Scheduler")
            app.wait_for(lambda: answer("GetPopoverState") == "('Hidden',)", what="the popup to close")
        tray.click(item, "Open Palvo Scheduler")
        app.wait_for(lambda: answer("GetPopoverState") != "('Hidden',)", what="the popup to open")

    def add_meeting(self, app, tray, item, outlook, editor):
        """Brings the editor to the front, opens the popup anew and clicks Add Meeting; the accessible's
        click, which waits for what the click does, as a user's does."""
        self.show_add_meeting(app, tray, item, outlook, editor)
        app.click(app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Add Meeting"))

    def show_add_meeting(self, app, tray, item, outlook, editor):
        """Brings the editor to the front and opens the popup anew, showing Add Meeting."""
        outlook.present(editor)
        self.open_popup_anew(app, tray, item)
        app.wait_for(lambda: app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Add Meeting"), what="Add Meeting")

    def test_with_two_event_windows_the_one_in_front_gets_the_meeting(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            older = outlook.open_editor("Older event")
            newer = outlook.open_editor("Newer event")
            app, tray, item = self.sign_in(session)
            self.add_meeting(app, tray, item, outlook, newer)
            app.wait_for(lambda: outlook.invitation(newer), what="the invitation in the newer event")
            self.shot("invitation in the newer event")
            self.assertIsNone(outlook.invitation(older))

            self.add_meeting(app, tray, item, outlook, older)
            app.wait_for(lambda: outlook.invitation(older), what="the invitation in the older event")
            self.shot("invitation in the older event")
            self.assertEqual(outlook.body(newer).count("/join/"), 1)
            self.assertEqual(len(meetings_created(session.service)), 2)

    def test_with_an_event_window_behind_another_application_the_new_event_gets_the_meeting(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            older = outlook.open_editor("Older event")
            app, tray, item = self.sign_in(session)
            session.start_other_window()

            # The window manager stacks the other window on its own time: the popup is opened anew until it
            # no longer sees Outlook in front.
            def offered():
                self.open_popup_anew(app, tray, item)
                return app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Schedule Meeting")

            schedule = app.wait_for(offered, what="Schedule Meeting")
            # Outlook comes forward with the older event in front of its windows until the new one shows.
            app.click(schedule)
            pasted = app.wait_for(lambda: [editor for editor in outlook.editors() if outlook.invitation(editor)],
                                  what="the invitation in an event")
            self.shot("invitation in the new event")
            self.assertEqual(pasted, [older + 1])
            self.assertEqual(outlook.body(older), "Agenda")
            self.assertEqual(len(meetings_created(session.service)), 1)

    def wait_created(self, app, tray, item, pasted):
        """Opens the popup anew and waits until the create has ended, the button's progress mark off, or
        pasted() holds."""
        self.open_popup_anew(app, tray, item)

        def ended():
            button = create_button(app)
            return button is not None and not button.getState().contains(pyatspi.STATE_CHECKED)

        app.wait_for(lambda: pasted() or ended(), what="the create to end")

    def test_an_editor_the_window_manager_does_not_show_here_is_no_event_in_front(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            app, tray, item = self.sign_in(session)
            for how, name in AWAY:
                print(f"row: {name}", file=sys.stderr)
                editor = outlook.open_editor(f"Review {name}")
                self.show_add_meeting(app, tray, item, outlook, editor)
                # Away, with Outlook's main window in front: no event is shown, a new one is offered.
                outlook.put_away(editor, how)
                outlook.present(0)
                self.open_popup_anew(app, tray, item)
                app.wait_for(lambda: app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Schedule Meeting"),
                             what=f"Schedule Meeting with the editor {name}")
                self.shot(f"the editor {name}")
                outlook.bring_back(editor)
                self.show_add_meeting(app, tray, item, outlook, editor)
                outlook.close(editor)
            self.assertEqual(meetings_created(session.service), [])

    def test_an_editor_open_before_a_new_event_is_asked_for_is_passed_over_when_it_comes_back(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            app, tray, item = self.sign_in(session)
            session.start_other_window()
            # Outlook hears the request but opens no new event: the waits look up its windows until their end.
            outlook.call("IgnoreActivate", "(b)", True)
            for number, (how, name) in enumerate(AWAY, start=1):
                print(f"row: {name}", file=sys.stderr)
                older = outlook.open_editor(f"Older {name}")
                outlook.put_away(older, how)
                activate("Other App")
                self.open_popup_anew(app, tray, item)
                schedule = app.wait_for(lambda: app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Schedule Meeting"),
                                        what="Schedule Meeting")
                logged = len(session.app_output())
                app.click(schedule)
                app.wait_for(lambda: WINDOW_WAIT_LINE in session.app_output()[logged:], what="the new-event waits")
                # Back in front while the waits look: the editor was open before, and gets nothing.
                outlook.bring_back(older)
                self.wait_created(app, tray, item, lambda: outlook.invitation(older))
                self.shot(f"the editor {name} back during the waits")
                self.assertIn(OPEN_BEFORE_LINE, session.app_output()[logged:])
                self.assertEqual(outlook.body(older), "Agenda")
                # The meeting made first stays on the service, as when Outlook shows no new event.
                self.assertEqual(len(meetings_created(session.service)), number)
                outlook.close(older)

    def test_of_two_editors_at_one_place_the_one_shown_here_gets_the_meeting(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            app, tray, item = self.sign_in(session)
            for number, (how, name) in enumerate(AWAY[:2]):
                start = (int(time.time()) // 3600 + 1 + 2 * number) * 3600 + DAY_S
                twins = [outlook.open_editor(f"Weekly sync {number}", start=start + hour * 3600) for hour in (0, 1)]
                for twin in twins:
                    outlook.move(twin, *TWIN_PLACE)
                # Each twin in turn shown in front, the other away: the one shown gets the meeting, made with its
                # start, and the one away nothing.
                for shown, away in ((1, 0), (0, 1)):
                    print(f"row: the {('older', 'newer')[away]} twin {name}", file=sys.stderr)
                    outlook.bring_back(twins[shown])
                    outlook.put_away(twins[away], how)
                    kept = outlook.body(twins[away])
                    self.add_meeting(app, tray, item, outlook, twins[shown])
                    app.wait_for(lambda: outlook.invitation(twins[shown]), what="the invitation in the twin shown")
                    self.shot(f"the {('older', 'newer')[away]} twin {name}: the invitation in the other")
                    meeting = meetings_created(session.service)[-1]["body"]
                    self.assertEqual(meeting["scheduledStartTime"],
                                     time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(start + shown * 3600)))
                    self.assertEqual(outlook.body(twins[away]), kept)
                    self.assertEqual(outlook.body(twins[shown]).count("/join/"), 1)
                for twin in twins:
                    outlook.close(twin)
            self.assertEqual(len(meetings_created(session.service)), 4)

    def test_an_editor_on_every_workspace_gets_the_meeting_when_in_front(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            bravo = outlook.open_editor("Bravo")
            alpha = outlook.open_editor("Alpha")
            # As the window manager's "on all workspaces" puts it.
            window = outlook.window_id(alpha)
            windows.move_to_workspace(window, windows.ALL_WORKSPACES)
            if not run_until(lambda: windows.workspace_of(window) == windows.ALL_WORKSPACES):
                raise TimeoutError("Alpha is not on every workspace")
            app, tray, item = self.sign_in(session)
            rows = (("Alpha in front", 0, alpha, bravo), ("Alpha behind Bravo", 0, bravo, alpha),
                    ("Alpha in front, the user on another workspace", 1, alpha, bravo))
            for name, workspace, in_front, behind in rows:
                print(f"row: {name}", file=sys.stderr)
                windows.show_workspace(workspace)
                if not run_until(lambda: windows.current_workspace() == workspace):
                    raise TimeoutError(f"workspace {workspace} is not shown")
                self.add_meeting(app, tray, item, outlook, in_front)
                app.wait_for(lambda: outlook.invitation(in_front), what=f"the invitation with {name}")
                self.shot(name)
                self.assertEqual(outlook.body(behind), "Agenda")
                # Ready for the next row: an event holding its meeting gets no second one.
                outlook.set_body(in_front, "Agenda")
            self.assertEqual(len(meetings_created(session.service)), len(rows))

    def test_an_editor_behind_twins_of_which_one_is_withdrawn_is_no_event_in_front(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            app, tray, item = self.sign_in(session)
            outlook.open_editor("Bravo")
            for away in (0, 1):
                name = ("older", "newer")[away]
                print(f"row: the {name} twin withdrawn", file=sys.stderr)
                twins = [outlook.open_editor("Weekly sync", body=f"Agenda {rank}") for rank in ("older", "newer")]
                for twin in twins:
                    outlook.move(twin, *TWIN_PLACE)
                # The toolkit still shows the withdrawn twin, and which of the two the window manager shows is
                # unknown: no event is in front, and a new one is offered; Bravo, behind them, is none.
                outlook.put_away(twins[away], None)
                outlook.present(twins[1 - away])
                self.open_popup_anew(app, tray, item)
                app.wait_for(lambda: app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Schedule Meeting"),
                             what=f"Schedule Meeting with the {name} twin withdrawn")
                self.shot(f"the {name} twin withdrawn, Bravo behind the other")
                for twin in twins:
                    outlook.close(twin)

    def test_after_a_paste_a_second_click_makes_no_second_meeting(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            editor = outlook.open_editor("Review")
            app, tray, item = self.sign_in(session)
            self.add_meeting(app, tray, item, outlook, editor)
            app.wait_for(lambda: outlook.invitation(editor), what="the invitation in the event")
            # The popup shows the event as holding its meeting, whether it stayed open or opens again.
            if answer("GetPopoverState") == "('Hidden',)":
                self.open_popup_anew(app, tray, item)
            app.label(HAS_MEETING)
            self.shot("the event holds its meeting")
            self.assertEqual(answer("IsCreateMeetingButtonEnabled"), "(false,)")
            self.assertEqual(answer("ClickCreateMeetingButton"), "()")
            self.assertEqual(len(meetings_created(session.service)), 1)
            self.assertEqual(outlook.body(editor).count("/join/"), 1)

    def test_a_keyring_that_stops_answering_freezes_nothing_and_the_session_stays_signed_in(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            first = outlook.open_editor("First")
            second = outlook.open_editor("Second")
            app, tray, item = self.sign_in(session)
            keyring = session.peer("gnome-keyring-daemon")
            keyring.send_signal(signal.SIGSTOP)
            try:
                # Each create saves the sign-in to the keyring, which answers nothing now: the program goes on
                # pasting and creating, and its scripting object answers.
                for editor in (first, second):
                    self.add_meeting(app, tray, item, outlook, editor)
                    app.wait_for(lambda: outlook.invitation(editor), what=f"the invitation in editor {editor}")
                self.assertEqual(answer("GetPopoverState"), "('SignedIn',)")
                self.shot("signed in with a stopped keyring")
            finally:
                keyring.send_signal(signal.SIGCONT)
            # The keyring dies: its calls fail, and the session stays signed in.
            keyring.kill()
            keyring.wait()
            self.open_popup_anew(app, tray, item)
            app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")
            self.assertEqual(len(meetings_created(session.service)), 2)
            self.assertEqual(session.stop_app(), 0)

    def test_a_quit_by_signal_while_an_alert_is_open_ends_the_program(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            yesterday = int(time.time()) // 3600 * 3600 - 24 * 3600
            editor = outlook.open_editor("Yesterday's review", start=yesterday)
            app, tray, item = self.sign_in(session)
            self.show_add_meeting(app, tray, item, outlook, editor)
            # Clicked through the scripting object: the accessibility bus serves no other call of the program
            # while the click it delivers waits for the alert.
            click = scripted("ClickCreateMeetingButton")
            app.alert(PAST_EVENT_ALERT)
            self.shot("past event alert")
            session.app_process.send_signal(signal.SIGTERM)
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())
            click.communicate(timeout=CALL_TIMEOUT_S)


if __name__ == "__main__":
    harness.main()
