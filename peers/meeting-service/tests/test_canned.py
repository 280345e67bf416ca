import http.client
import json
import socket
import threading
import time
import unittest

from standin_client import TIMEOUT_S, StandinTestCase

SETTINGS = "/PLV/rest/v2/settings"


class CannedFailureTest(StandinTestCase):
    def setUp(self):
        super().setUp()
        self.token = self.sign_in()["access_token"]
        self.normal = self.request("GET", SETTINGS, token=self.token).json()

    def arm(self, preset, count=2, method="GET", path="/PLV/rest/v2/*", **extra):
        self.control("POST", "/_standin/fail", dict({"method": method, "path": path, "preset": preset,
                                                     "count": count}, **extra))

    def test_each_preset_answers_its_count_then_the_service_does(self):
        cases = (
            ("access-denied", 403, lambda body: json.loads(body)["errors"][0]["code"] == "access.denied"),
            ("errors-200", 200, lambda body: "errors" in json.loads(body)),
            ("server-error", 500, lambda body: "errors" in json.loads(body)),
            ("empty-200", 200, lambda body: body == b""),
            ("malformed-json", 200, lambda body: not _parses(body)),
            ("not-an-object", 200, lambda body: json.loads(body) == []),
            ("wrong-types", 200, lambda body: _wrong_types(json.loads(body), self.normal)),
            ("delay", 200, lambda body: json.loads(body) == self.normal),
        )
        for preset, status, check in cases:
            with self.subTest(preset):
                self.arm(preset, seconds=0)
                for _ in range(2):
                    answer = self.request("GET", SETTINGS, token=self.token)
                    self.assertEqual(answer.status, status)
                    self.assertTrue(check(answer.body), answer.body)
                    self.assertEqual(self.service.log()[-1]["canned"], preset)
                self.assertEqual(self.request("GET", SETTINGS, token=self.token).json(), self.normal)
                self.assertEqual(self.control("GET", "/_standin/failures"), [])

    def test_matches_method_and_path_pattern(self):
        self.arm("server-error", count=1, method="POST", path="/PLV/rest/v2/meetings")
        self.assertEqual(self.request("GET", SETTINGS, token=self.token).status, 200)
        self.assertEqual(self.request("POST", "/PLV/rest/v2/meetings/1", {}, token=self.token).status, 404)
        self.assertEqual(self.request("POST", "/PLV/rest/v2/meetings", {}, token=self.token).status, 500)
        for bad in ({"preset": "teapot"}, {"count": 0}, {"seconds": -1}):
            with self.subTest(bad):
                failure = dict({"method": "GET", "path": "/*", "preset": "drop", "count": 1}, **bad)
                self.control("POST", "/_standin/fail", failure, expect=400)

    def test_delay_outlasts_the_client(self):
        # The held answer still has not come when a client gives up; the default hold is past 20 s.
        self.arm("delay", count=1)
        self.assertGreater(self.control("GET", "/_standin/failures")[0]["seconds"], 20)
        with self.assertRaises(socket.timeout):
            self.request("GET", SETTINGS, token=self.token, timeout=1)

    def test_hold_keeps_the_answer_until_released(self):
        self.arm("hold", count=1, path=SETTINGS)
        before = len(self.service.log())
        answers = []
        client = threading.Thread(target=lambda: answers.append(self.request("GET", SETTINGS, token=self.token)))
        client.start()
        try:
            # The request is logged as it arrives; its answer waits for the release.
            deadline = time.monotonic() + TIMEOUT_S
            while len(self.service.log()) == before:
                self.assertLess(time.monotonic(), deadline, "the request did not arrive")
                client.join(0.05)
            client.join(0.5)
            self.assertTrue(client.is_alive(), "answered before the release")
        finally:
            released = self.control("POST", "/_standin/release")
            client.join(TIMEOUT_S)
        self.assertEqual(released, {"released": 1})
        self.assertEqual(answers[0].json(), self.normal)
        self.assertEqual(self.service.log()[-1]["canned"], "hold")
        # Nothing left to release; the next request is answered at once.
        self.assertEqual(self.control("POST", "/_standin/release"), {"released": 0})
        self.assertEqual(self.request("GET", SETTINGS, token=self.token).json(), self.normal)

    def test_drop_closes_mid_answer(self):
        self.arm("drop", count=1)
        connection = self.connect()
        try:
            connection.request("GET", SETTINGS, headers={"Authorization": "Bearer " + self.token})
            response = connection.getresponse()
            self.assertEqual(response.status, 200)
            with self.assertRaises(http.client.IncompleteRead):
                response.read()
        finally:
            connection.close()
        self.assertEqual(self.request("GET", SETTINGS, token=self.token).json(), self.normal)


def _parses(body):
    try:
        json.loads(body)
        return True
    except ValueError:
        return False


def _wrong_types(swapped, normal):
    return set(swapped) == set(normal) and all(type(swapped[key]) is not type(normal[key]) for key in normal)


if __name__ == "__main__":
    unittest.main()
