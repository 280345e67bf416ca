"""One desktop test's world, inside the display and session bus that virtual-desktop.sh made for it: a
temporary HOME with its own XDG folders, an unlocked login keyring, openbox, the tray host (unless asked to
leave it out, so that the program shows its popup as a window of its own), the meeting-service stand-in
(and, when asked, the stand-in Outlook), the application's settings pointing at the stand-in, and the
program under test. Everything is started by the session and stopped by its process id, and the browser
stub the program started is let end; a process of the session still running after that fails the test.

    with Session(program, shots) as session:
        app = session.start_app()
        ...
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import uuid

from gi.repository import Gio, GLib

from .waiting import TIMEOUT_S, run_until

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
PYTHON = "/usr/bin/python3"
STUB_FOLDER = os.path.join(HERE, "bin")
# The desktop's browser as the session gives it: the xdg-open stub, which walks the sign-in pages itself.
BROWSER_STUB = os.path.join(STUB_FOLDER, "xdg-open")
SNWATCHER = os.path.join(HERE, "snwatcher.py")
OUTLOOK_STANDIN = os.path.join(ROOT, "peers", "outlook-standin", "outlook_standin.py")
OTHER_WINDOW = os.path.join(ROOT, "peers", "outlook-standin", "other_window.py")
LSAN_SUPPRESSIONS = os.path.join(ROOT, "cmake", "lsan-gui.supp")
sys.path.insert(0, os.path.join(ROOT, "peers", "meeting-service"))
from process import MeetingServiceProcess  # noqa: E402

# The application's preferences domain and its settings that name the service's hosts.
DEFAULTS_DOMAIN = "com.harlow.PalvoSchedulerForMac"
# The program's scripting object on the session bus, and the stand-in Outlook's control object.
APPLICATION_NAME = "com.harlow.PalvoScheduler"
SCRIPTING_PATH = "/com/harlow/PalvoScheduler/Scripting"
SCRIPTING_INTERFACE = "com.harlow.PalvoScheduler.Scripting"
STANDIN_PATH = "/com/microsoft/Outlook/StandIn"
STANDIN_INTERFACE = "com.microsoft.Outlook.StandIn"
HOST_SETTINGS = ("ServiceAPIHost", "ServiceContentHost", "ServiceWebHost", "ServiceGlobalWebHost",
                 "ServiceShortLinkHost", "ServiceAccountHost", "SupportWebHost")
KEYRING_PASSWORD = "test"
# The variable that marks every process of one session, so that one left over can be found.
MARKER = "QD_GUI_SESSION"
SECRETS_NAME = "org.freedesktop.secrets"
# The toolkit's settings for every program of the session (XDG_CONFIG_HOME/gtk-3.0/settings.ini).
TOOLKIT_SETTINGS = "[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n"


class SessionError(RuntimeError):
    """A part of the session that did not start, with the reason."""


class Session:
    def __init__(self, program, shots, keyring_password=KEYRING_PASSWORD, browser_scenario="sign-in",
                 outlook=False, tray=True, log=sys.stderr):
        self.program, self.shots, self.log = program, shots, log
        self.keyring_password, self.outlook, self.tray = keyring_password, outlook, tray
        self.browser_scenario = browser_scenario
        self.folder = None
        self.processes = []  # (name, Popen) in start order
        self.app_process = None
        self.service = None
        self.standin_name = None  # the stand-in Outlook's unique bus name once it runs

    def __enter__(self):
        try:
            self._set_up()
        except BaseException:
            self.close(check=False)
            raise
        return self

    def __exit__(self, kind, error, _):
        if kind is not None and self.app_process is not None and self.app_process.poll() is None:
            print(f"screenshot at the failure: {self.shots.as_is('failure')}", file=self.log)
        self.close(check=kind is None)

    # Set-up, in the order the parts need each other.
    def _set_up(self):
        self.folder = tempfile.mkdtemp(prefix="qd-gui-")
        folders = {name: os.path.join(self.folder, part) for name, part in (
            ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
            ("XDG_RUNTIME_DIR", "run"))}
        for folder in folders.values():
            os.mkdir(folder, 0o700)
        _write_toolkit_settings(folders["XDG_CONFIG_HOME"])
        self.environment = dict(os.environ, HOME=self.folder, GDK_BACKEND="x11", GSETTINGS_BACKEND="memory",
                                PATH=STUB_FOLDER + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                                LSAN_OPTIONS=f"suppressions={LSAN_SUPPRESSIONS}",
                                PALVO_XDG_OPEN_LOG=os.path.join(self.folder, "xdg-open.log"),
                                PALVO_BROWSER_SCENARIO=self.browser_scenario,
                                **{MARKER: uuid.uuid4().hex}, **folders)
        # Nothing may reach the caller's own desktop, and the program must show on the accessibility bus.
        for name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE"):
            self.environment.pop(name, None)
        self._start_keyring()
        self._start_line_peer("openbox", ["openbox", "--sm-disable", "--startup", "echo ready"])
        if self.tray:
            self._start_line_peer("snwatcher", [PYTHON, "-B", SNWATCHER])
        self._start_service()
        if self.outlook:
            self._start_outlook()

    def _start_keyring(self):
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=self.environment)
        self.processes.append(("gnome-keyring-daemon", keyring))
        keyring.stdin.write(self.keyring_password.encode())
        keyring.stdin.close()
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        if not run_until(lambda: _has_owner(bus, SECRETS_NAME) or keyring.poll() is not None):
            raise SessionError("the keyring daemon did not take the Secret Service's name")
        if keyring.poll() is not None:
            raise SessionError(f"the keyring daemon ended with status {keyring.returncode}")
        collection = _call(bus, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                           GLib.Variant("(s)", ("default",)))[0]
        locked = collection == "/" or _call(bus, collection, "org.freedesktop.DBus.Properties", "Get", GLib.Variant(
            "(ss)", ("org.freedesktop.Secret.Collection", "Locked")))[0]
        if locked:
            raise SessionError("the login keyring is locked: a store would wait for a password prompt forever")

    def _start_line_peer(self, name, command):
        """Starts a peer that prints "ready" once it serves; SessionError with its output otherwise."""
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.environment,
                                   text=True)
        self.processes.append((name, process))
        output = []
        for line in process.stdout:
            if line.strip() == "ready":
                break
            output.append(line)
        else:
            raise SessionError(f"{name} did not start:\n{''.join(output)}")
        # Later output would fill the pipe; nobody reads it.
        process.stdout.close()

    def _start_service(self):
        self.service = MeetingServiceProcess()
        self.service.start()
        address = f"localhost:{self.service.port}"
        self.environment.update(SSL_CERT_FILE=self.service.trust_bundle, PALVO_STANDIN_CA=self.service.ca_file,
                                PALVO_STANDIN_ADDRESS=f"https://{address}")
        values = [{"key": key, "text": address} for key in HOST_SETTINGS]
        values.append({"key": "OAuthClientID", "text": self.service.client_id})
        folder = os.path.join(self.environment["XDG_CONFIG_HOME"], "harlow-prefs")
        os.mkdir(folder, 0o700)
        path = os.path.join(folder, DEFAULTS_DOMAIN + ".json")
        with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w", encoding="utf-8") as file:
            json.dump(sorted(values, key=lambda value: value["key"]), file)

    def _start_outlook(self):
        # Its control interface, at its unique bus name.
        self.standin_name = self._start_ready_peer("stand-in Outlook", OUTLOOK_STANDIN)

    def start_other_window(self, title="Other App"):
        """Starts another application's window (other_window.py) with the title and returns once it shows; the
        window manager puts it in front."""
        self._start_ready_peer(f"other window {title!r}", OTHER_WINDOW, "--title", title)

    def _start_ready_peer(self, name, script, *arguments):
        """Starts a peer script that writes its ready file once it serves; the file's first line."""
        ready = os.path.join(self.folder, f"peer-{len(self.processes)}.ready")
        process = subprocess.Popen([PYTHON, "-B", script, "--ready-file", ready, *arguments], env=self.environment)
        self.processes.append((name, process))
        if not run_until(lambda: os.path.exists(ready) or process.poll() is not None):
            raise SessionError(f"the {name} did not get ready")
        if process.poll() is not None:
            raise SessionError(f"the {name} ended with status {process.returncode}")
        with open(ready, encoding="utf-8") as file:
            return file.readline().strip()

    # The program under test.
    def start_app(self, *arguments):
        """Starts the program with the arguments, its output into the session's log; its App driver."""
        from .app import App
        self.app_log = os.path.join(self.folder, "app.log")
        with open(self.app_log, "wb") as log:
            self.app_process = subprocess.Popen([self.program, *arguments], stdout=log, stderr=subprocess.STDOUT,
                                                env=self.environment)
        return App(self.app_process.pid)

    def app_output(self):
        with open(self.app_log, encoding="utf-8", errors="replace") as log:
            return log.read()

    def wait_app_exit(self, timeout_s=TIMEOUT_S):
        """The program's exit status once it ended by itself; TimeoutError when it did not."""
        if run_until(lambda: self.app_process.poll() is not None, timeout_s):
            return self.app_process.returncode
        raise TimeoutError(f"the program did not end within {timeout_s} s")

    def peer(self, name):
        """The Popen of the session's peer of that name ("gnome-keyring-daemon", "openbox", ...)."""
        return next(process for peer, process in self.processes if peer == name)

    def opened_addresses(self):
        """The addresses handed to xdg-open so far."""
        try:
            with open(self.environment["PALVO_XDG_OPEN_LOG"], encoding="utf-8") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_browser_end(self, timeout_s=TIMEOUT_S):
        """Returns once the browser's walks have ended: a sign-in's ends with loading the page the program sent
        the browser to, which may come after the program has what it needs. TimeoutError when one still runs."""
        if not run_until(self._browser_ended, timeout_s):
            raise TimeoutError(f"the browser did not end within {timeout_s} s")

    # Stopping.
    def stop_app(self):
        """Ends the program by its process id (killed when it does not end); its exit status."""
        process = self.app_process
        if process is None:
            return None
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            if not run_until(lambda: process.poll() is not None):
                print(f"the program did not end; killed. Screenshot: {self.shots.as_is('killed')}", file=self.log)
                process.kill()
        status = process.wait()
        print(f"--- the program's output (status {status}):\n{self.app_output()}---", file=self.log)
        return status

    def close(self, check=True):
        """Stops everything by process id; with check, SessionError when one of the session's processes is
        still running afterwards."""
        self.stop_app()
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
            process.wait()
        self.processes = []
        if self.service is not None:
            self.service.stop()
            self.service = None
        if self.folder:
            # The browser is the desktop's, not the program's: as a real one, it may still be loading the page a
            # sign-in sent it to when the program has ended. With the program and the stand-in gone, a walk ends
            # at once; one that still runs after the bound is left over.
            run_until(self._browser_ended)
        left = _marked_processes(self.environment.get(MARKER)) if self.folder else []
        for pid, _ in left:
            os.kill(pid, signal.SIGKILL)
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
        if check and left:
            raise SessionError("processes left over: " + "; ".join(f"{pid} {line}" for pid, line in left))

    def _browser_ended(self):
        """Whether no browser stub of the session runs."""
        running = _marked_processes(self.environment.get(MARKER))
        return not any(f" {BROWSER_STUB} " in f" {line} " for _, line in running)


def _write_toolkit_settings(config_home):
    """Still windows draw the same twice: no blinking caret, no animations, so that two pictures of one state
    compare equal."""
    folder = os.path.join(config_home, "gtk-3.0")
    os.mkdir(folder, 0o700)
    with open(os.path.join(folder, "settings.ini"), "w", encoding="utf-8") as file:
        file.write(TOOLKIT_SETTINGS)


def _call(bus, path, interface, method, parameters, name=SECRETS_NAME):
    return bus.call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                         TIMEOUT_S * 1000, None).unpack()


def _has_owner(bus, name):
    return _call(bus, "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                 name="org.freedesktop.DBus")[0]


def _marked_processes(marker):
    """(pid, command line) of the processes whose environment carries the session's marker."""
    if not marker:
        return []
    wanted = f"{MARKER}={marker}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                found.append((int(entry), cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()))
        except OSError:
            continue
    return found
