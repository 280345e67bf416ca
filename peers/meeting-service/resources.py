"""The REST resources of the meeting service: the signed-in user's profile, the account's settings and
its meetings. Answers are (status, JSON value); None as the value means no body."""

import copy
import json
import secrets
import threading
from datetime import datetime, timezone

TIME_FORMAT = "%Y-%m-%dT%H:%M:%SZ"
AUDIO_TYPES = ("voip", "pstn", "voipAndPstn", "private")
REPORT_TOPIC = "Vantor.Palvo.Integrations"

DEFAULT_TEMPLATE = {
    "audioType": "voipAndPstn",
    "dialInNumbers": [
        {"country": "US", "displayNumber": "+1 (555) 010-0100", "tollFree": False},
        {"country": "US", "displayNumber": "+1 (800) 555-0199", "tollFree": True},
        {"country": "DE", "displayNumber": "+49 30 5550 1234", "tollFree": False},
    ],
    "preferredTollFreeCountry": "US",
    "preferredTollCountry": "US",
    "nativeEndpointDisabled": False,
    "privateMessage": "Call me on my mobile",
    # Keys left out of the settings and meeting answers, to show a client an incomplete account.
    "omit": [],
}
DEFAULT_PROFILE = {"firstName": "Test", "lastName": "User", "key": "100000001", "accountKey": "200000001"}


def errors(status, code, message, field=None):
    entry = {"code": code, "message": message}
    if field is not None:
        entry["field"] = field
    return status, {"errors": [entry]}


def _parse_time(text):
    if not isinstance(text, str):
        return None
    try:
        return datetime.strptime(text, TIME_FORMAT).replace(tzinfo=timezone.utc)
    except ValueError:
        return None


def _answer_time(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S") + ".000Z"


def check_event(body):
    """The event of a create or update body: (event, None) or (None, error answer)."""
    try:
        event = json.loads(body or b"")
    except ValueError:
        return None, errors(400, "invalid.json", "The body is not JSON")
    if not isinstance(event, dict):
        return None, errors(400, "invalid.json", "The body is not an object")
    subject = event.get("subject")
    if not isinstance(subject, str) or not subject:
        return None, errors(400, "invalid.field", "A subject is required", "subject")
    kind = event.get("meetingType")
    if kind not in ("scheduled", "recurring"):
        return None, errors(400, "invalid.field", "meetingType is scheduled or recurring", "meetingType")
    times = ("scheduledStartTime", "scheduledEndTime")
    if kind == "recurring":
        for key in times:
            if key in event:
                return None, errors(400, "invalid.field", "A recurring meeting has no times", key)
        return {"subject": subject, "meetingType": kind}, None
    parsed = {}
    for key in times:
        parsed[key] = _parse_time(event.get(key))
        if parsed[key] is None:
            return None, errors(400, "invalid.field", "Times are yyyy-MM-ddTHH:mm:ssZ in UTC", key)
    if parsed["scheduledEndTime"] < parsed["scheduledStartTime"]:
        return None, errors(400, "invalid.field", "The meeting ends before it starts", "scheduledEndTime")
    return {"subject": subject, "meetingType": kind,
            "scheduledStartTime": _answer_time(parsed["scheduledStartTime"]),
            "scheduledEndTime": _answer_time(parsed["scheduledEndTime"])}, None


class Account:
    """The account behind every token: template, profile and meetings. Thread-safe."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.template = copy.deepcopy(DEFAULT_TEMPLATE)
            self.profile = dict(DEFAULT_PROFILE)
            self.meetings = {}

    def set_template(self, changes):
        """Raises ValueError for unknown keys or an unknown audio type."""
        unknown = set(changes) - set(DEFAULT_TEMPLATE)
        if unknown:
            raise ValueError("unknown template keys: %s" % ", ".join(sorted(unknown)))
        if "audioType" in changes and changes["audioType"] not in AUDIO_TYPES:
            raise ValueError("audioType is one of %s" % ", ".join(AUDIO_TYPES))
        with self.lock:
            self.template.update(copy.deepcopy(changes))

    def set_profile(self, changes):
        unknown = set(changes) - set(DEFAULT_PROFILE) - {"email"}
        if unknown:
            raise ValueError("unknown profile keys: %s" % ", ".join(sorted(unknown)))
        with self.lock:
            self.profile.update(changes)

    def describe_template(self):
        with self.lock:
            return copy.deepcopy(self.template)

    def describe_profile(self):
        with self.lock:
            return dict(self.profile)

    def me(self, email):
        with self.lock:
            return 200, dict({"email": email}, **self.profile)

    def settings(self):
        with self.lock:
            template = copy.deepcopy(self.template)
        audio = {key: template[key] for key in ("preferredTollFreeCountry", "preferredTollCountry")}
        answer = {"audio": audio, "nativeEndpointDisabled": template["nativeEndpointDisabled"]}
        return 200, _omit(answer, template["omit"])

    def create(self, body):
        event, failure = check_event(body)
        if failure is not None:
            return failure
        with self.lock:
            meeting_id = self._new_id()
            meeting = dict(event, meetingId=meeting_id, audio=self._audio())
            self.meetings[meeting_id] = meeting
            return 200, _omit(copy.deepcopy(meeting), self.template["omit"])

    def update(self, meeting_id, body):
        with self.lock:
            known = meeting_id in self.meetings
        if not known:
            return errors(404, "meeting.not.found", "No such meeting")
        event, failure = check_event(body)
        if failure is not None:
            return failure
        with self.lock:
            if meeting_id not in self.meetings:
                return errors(404, "meeting.not.found", "No such meeting")
            meeting = dict(event, meetingId=meeting_id, audio=self.meetings[meeting_id]["audio"])
            self.meetings[meeting_id] = meeting
            return 200, _omit(copy.deepcopy(meeting), self.template["omit"])

    def delete(self, meeting_id):
        with self.lock:
            if self.meetings.pop(meeting_id, None) is None:
                return errors(404, "meeting.not.found", "No such meeting")
        return 204, None

    def _new_id(self):
        while True:
            meeting_id = str(100000000 + secrets.randbelow(900000000))
            if meeting_id not in self.meetings:
                return meeting_id

    def _audio(self):
        kind = self.template["audioType"]
        audio = {"audioType": kind}
        if kind in ("pstn", "voipAndPstn"):
            audio["accessCode"] = str(100000000 + secrets.randbelow(900000000))
            audio["phoneNumbers"] = copy.deepcopy(self.template["dialInNumbers"])
        if kind == "private":
            audio["privateMessage"] = self.template["privateMessage"]
        return audio


def report(topic):
    if topic != REPORT_TOPIC:
        return errors(400, "invalid.topic", "X-Topic must be %s" % REPORT_TOPIC)
    return 200, {}


def _omit(value, keys):
    """value without the keys, at any depth."""
    if isinstance(value, dict):
        return {key: _omit(item, keys) for key, item in value.items() if key not in keys}
    if isinstance(value, list):
        return [_omit(item, keys) for item in value]
    return value
