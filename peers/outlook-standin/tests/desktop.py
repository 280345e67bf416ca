"""Starts the stand-in (and the window manager) for the Python tests, and drives it through its control
interface. The tests run on a display and session bus of their own (qd_add_gui_test)."""

import os
import shutil
import subprocess
import tempfile

from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(os.path.dirname(HERE), "outlook_standin.py")
OTHER_WINDOW = os.path.join(os.path.dirname(HERE), "other_window.py")
PYTHON = "/usr/bin/python3"
OBJECT_PATH = "/com/microsoft/Outlook/StandIn"
INTERFACE = "com.microsoft.Outlook.StandIn"
# How long a start or a control call may take on a machine busy with parallel tests; it only bounds a
# hang, since a peer that ends is noticed at once.
TIMEOUT_S = 60


def run_until(done, timeout_s=TIMEOUT_S):
    """Runs the default main loop until done() holds; False when the time runs out first."""
    context = GLib.MainContext.default()
    expired = []
    timer = GLib.timeout_add(int(timeout_s * 1000), lambda: expired.append(True) or False)
    while not done() and not expired:
        context.iteration(True)
    if not expired:
        GLib.source_remove(timer)
    return done()


class Session:
    """A folder of its own, the window manager when asked for, and the stand-ins started in it."""

    def __init__(self, window_manager=True):
        self.folder = tempfile.mkdtemp(prefix="qd-standin-test-")
        self.environment = dict(os.environ, GDK_BACKEND="x11", GSETTINGS_BACKEND="memory", HOME=self.folder,
                                XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                                XDG_CACHE_HOME=os.path.join(self.folder, "cache"))
        self.processes = []
        if window_manager:
            manager = subprocess.Popen(["openbox", "--sm-disable", "--startup", "echo openbox-ready"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.environment,
                                       text=True)
            self.processes.append(manager)
            for line in manager.stdout:
                if line.strip() == "openbox-ready":
                    break
            manager.stdout.close()

    def start(self, *arguments):
        """Starts a stand-in with the options and answers its control interface."""
        name, pid = self._start_peer(STANDIN, arguments)
        return Control(name, pid)

    def start_other_window(self, *arguments):
        """Starts other_window.py with the options and answers its process id once its window shows."""
        return self._start_peer(OTHER_WINDOW, arguments)[1]

    def _start_peer(self, script, arguments):
        """Starts the script and answers its ready file's line and its process id once it is ready."""
        ready = os.path.join(self.folder, f"peer-{len(self.processes)}.ready")
        process = subprocess.Popen([PYTHON, "-B", script, "--ready-file", ready, *arguments], env=self.environment)
        self.processes.append(process)
        monitor = Gio.File.new_for_path(self.folder).monitor_directory(Gio.FileMonitorFlags.WATCH_MOVES, None)
        changes = []
        monitor.connect("changed", lambda *event: changes.append(event))
        ended = []
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, process.pid, lambda *_: ended.append(True))
        if not run_until(lambda: os.path.exists(ready) or ended):
            raise TimeoutError(f"{script} did not get ready")
        monitor.cancel()
        if not os.path.exists(ready):
            raise RuntimeError(f"{script} ended with status {process.wait()}")
        with open(ready, encoding="utf-8") as file:
            return file.read().strip(), process.pid

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class Control:
    """One stand-in's control interface."""

    def __init__(self, name, pid):
        self.name, self.pid = name, pid
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(self, method, signature=None, *arguments, reply=None):
        parameters = GLib.Variant(signature, arguments) if signature else None
        result = self.bus.call_sync(self.name, OBJECT_PATH, INTERFACE, method, parameters,
                                    GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                                    TIMEOUT_S * 1000, None)
        values = result.unpack() if result is not None else ()
        return values[0] if len(values) == 1 else values

    def call_in_loop(self, method, signature, *arguments, reply=None):
        """The call, with the main loop running meanwhile (for what the stand-in asks of this process)."""
        results = []
        self.bus.call(self.name, OBJECT_PATH, INTERFACE, method, GLib.Variant(signature, arguments),
                      GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, TIMEOUT_S * 1000, None,
                      lambda bus, outcome: results.append(bus.call_finish(outcome)))
        if not run_until(lambda: results):
            raise TimeoutError(f"{method} did not answer")
        values = results[0].unpack()
        return values[0] if len(values) == 1 else values

    def open_editor(self, layout, **fields):
        variants = {key: _variant(value) for key, value in fields.items()}
        return self.call("OpenEditor", "(ia{sv})", layout, variants, reply="(u)")


def _variant(value):
    if isinstance(value, bool):
        return GLib.Variant("b", value)
    if isinstance(value, int):
        return GLib.Variant("x", value)
    return GLib.Variant("s", value)
