// A scripted accessibility peer for the client's tests, without a display: a private message bus
// (dbus-daemon) and a Python GDBus program on it that plays the registry and one application with a
// small fixed tree (a shown and a hidden window; a text, a check box, a date editor, a button; an
// object that never answers). The program prints "call <path> <interface>.<method>" for every call it
// gets, so a test can tell a call from an answer given without one. Test code only; one owning thread.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

#include "platform/desktop/AxValue.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFiles.h"

namespace platform::desktop::testing {

// The path of one of the peer's objects.
inline std::string peerPath(const std::string& name) {
    // Builds the same paths as BASE plus a key in the script, so a name given here matches a key
    // of its OBJECTS.
    return "/org/a11y/atspi/accessible/" + name;
}

// The script connects twice to the bus named in its first argument: one connection registers every
// object's interfaces under BASE plus its key, the other serves root as the registry and takes the
// registry's well-known name before "ready <pid> <unique name>" is printed. Method calls print a
// call line, property reads do not; calls on hang are kept in pending and never answered. GetState
// packs each state s into bit s % 32 of word s / 32, so FOCUSED (12) sets bit 12 of word 0.
// GetText with a negative end reads to the end, and SetCaretOffset drops every selection.
constexpr char kScriptedAtspiPeerScript[] = R"PY(
import os
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

XML = """<node>
<interface name="org.a11y.atspi.Accessible">
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
  <property name="Name" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
</interface>
<interface name="org.a11y.atspi.Text">
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="AddSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <property name="CaretOffset" type="i" access="read"/>
  <property name="CharacterCount" type="i" access="read"/>
</interface>
<interface name="org.a11y.atspi.EditableText">
  <method name="SetTextContents"><arg direction="in" type="s"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Value">
  <property name="CurrentValue" type="d" access="readwrite"/>
</interface>
<interface name="org.a11y.atspi.Action">
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <property name="NActions" type="i" access="read"/>
</interface>
<interface name="org.a11y.atspi.Component">
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
</interface>
</node>"""
INFO = Gio.DBusNodeInfo.new_for_xml(XML)
A = "org.a11y.atspi."
BASE = "/org/a11y/atspi/accessible/"
ACTIVE, CHECKED, FOCUSABLE, FOCUSED, MULTI_LINE, SHOWING, VISIBLE = 1, 4, 11, 12, 17, 25, 30

def obj(role, states, interfaces, children=(), name="", ident="", **extra):
    o = dict(role=role, states=set(states), interfaces=["Accessible"] + list(interfaces),
             children=list(children), name=name, ident=ident)
    o.update(extra)
    return o

OBJECTS = {
    "root": obj(75, [], [], ["shown", "hidden"], name="peer"),
    "shown": obj(23, [SHOWING, VISIBLE, ACTIVE], [], ["body", "allday", "start", "save", "hang"], name="Event"),
    "hidden": obj(23, [], [], name="Hidden"),
    "body": obj(61, [MULTI_LINE, FOCUSABLE, SHOWING], ["Text", "EditableText", "Component"], ident="body",
                text="hello world", caret=5, selections=[]),
    "allday": obj(7, [CHECKED, SHOWING], ["Action"], ident="allDay", actions=[("click", "")]),
    "start": obj(12, [SHOWING], ["Value", "Text"], ident="start", value=1700000000.0, text="14.11.2023",
                 caret=0, selections=[]),
    "save": obj(43, [SHOWING], ["Action"], name="Save", actions=[("click", "<Control>s")]),
    "hang": obj(39, [SHOWING], []),
}
pending = []

def states_of(o):
    words = [0, 0]
    for s in o["states"]:
        words[s // 32] |= 1 << (s % 32)
    return GLib.Variant("(au)", (words,))

def method(name):
    def handle(conn, sender, path, iface, member, params, invocation):
        key = path[len(BASE):]
        print("call", path, iface[len(A):] + "." + member, flush=True)
        o = OBJECTS[key]
        if key == "hang":
            pending.append(invocation)
            return
        args = params.unpack()
        if member == "GetChildren":
            r = GLib.Variant("(a(so))", ([(name, BASE + c) for c in o["children"]],))
        elif member == "GetRole":
            r = GLib.Variant("(u)", (o["role"],))
        elif member == "GetState":
            r = states_of(o)
        elif member == "GetInterfaces":
            r = GLib.Variant("(as)", ([A + i for i in o["interfaces"]],))
        elif member == "GetText":
            end = len(o["text"]) if args[1] < 0 else args[1]
            r = GLib.Variant("(s)", (o["text"][args[0]:end],))
        elif member == "GetNSelections":
            r = GLib.Variant("(i)", (len(o["selections"]),))
        elif member == "GetSelection":
            r = GLib.Variant("(ii)", o["selections"][args[0]])
        elif member == "AddSelection":
            o["selections"].append((args[0], args[1]))
            r = GLib.Variant("(b)", (True,))
        elif member == "SetSelection":
            ok = args[0] < len(o["selections"])
            if ok:
                o["selections"][args[0]] = (args[1], args[2])
            r = GLib.Variant("(b)", (ok,))
        elif member == "SetCaretOffset":
            o["caret"], o["selections"] = args[0], []
            r = GLib.Variant("(b)", (True,))
        elif member == "SetTextContents":
            o["text"] = args[0]
            r = GLib.Variant("(b)", (True,))
        elif member == "GetKeyBinding":
            r = GLib.Variant("(s)", (o["actions"][args[0]][1],))
        elif member == "DoAction":
            print("pressed", key, flush=True)
            r = GLib.Variant("(b)", (True,))
        elif member == "GrabFocus":
            o["states"].add(FOCUSED)
            r = GLib.Variant("(b)", (True,))
        invocation.return_value(r)
    return handle

def get_property(conn, sender, path, iface, prop):
    o = OBJECTS[path[len(BASE):]]
    values = {"Name": ("s", o["name"]), "AccessibleId": ("s", o["ident"]),
              "CaretOffset": ("i", o.get("caret", 0)), "CharacterCount": ("i", len(o.get("text", ""))),
              "CurrentValue": ("d", o.get("value", 0.0)), "NActions": ("i", len(o.get("actions", [])))}
    kind, value = values[prop]
    return GLib.Variant(kind, value)

def set_property(conn, sender, path, iface, prop, value):
    OBJECTS[path[len(BASE):]]["value"] = value.unpack()
    return True

def connect():
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(sys.argv[1], flags, None, None)

app = connect()
name = app.get_unique_name()
for key, o in OBJECTS.items():
    for i in o["interfaces"]:
        app.register_object(BASE + key, INFO.lookup_interface(A + i), method(name), get_property, set_property)

registry = connect()
def registry_call(conn, sender, path, iface, member, params, invocation):
    invocation.return_value(GLib.Variant("(a(so))", ([(name, BASE + "root")],)))
registry.register_object(BASE + "root", INFO.lookup_interface(A + "Accessible"), registry_call, None, None)
registry.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                   GLib.Variant("(su)", ("org.a11y.atspi.Registry", 4)), None, 0, -1, None)
print("ready", os.getpid(), name, flush=True)
GLib.MainLoop().run()
)PY";

// Owns the bus and the peer as child processes and the temporary folder holding the bus socket and
// the script; start runs them, the accessors answer empty values or 0 until it returns true, and
// the destructor tears everything down.
class ScriptedAtspiPeer {
public:
    // Starts nothing; start brings up the bus and the peer.
    ScriptedAtspiPeer() = default;
    // Stops the peer before the bus it is connected to, and removes the folder last, once neither
    // process uses the socket or the script inside it.
    ~ScriptedAtspiPeer() {
        _peer.stop();
        _bus.stop();
        qdtest::removeTemporaryFolder(_folder);
    }
    // Not copyable: each copy's destructor would stop the same processes and remove the same
    // folder.
    ScriptedAtspiPeer(const ScriptedAtspiPeer&) = delete;
    ScriptedAtspiPeer& operator=(const ScriptedAtspiPeer&) = delete;

    // Starts the bus and the peer; false when either does not come up (their output says why).
    bool start() {
        // The folder comes first because the bus's socket and the script both go in it.
        if (!qdtest::makeTemporaryFolder("qd-atspi", _folder)) {
            return false;
        }
        const std::string script = _folder + "/peer.py";
        // The script goes to a file so python3 can run it by path, with the bus address as its one
        // argument.
        std::ofstream(script) << kScriptedAtspiPeerScript;
        std::string line;
        // --print-address makes dbus-daemon print the address it listens on, a unix: one inside
        // the folder, and --nofork keeps it the child process that stop ends.
        if (!_bus.start("dbus-daemon",
                        {"--session", "--nofork", "--print-address", "--address=unix:dir=" + _folder}) ||
            !_bus.waitForLine("unix:", line)) {
            return false;
        }
        // The address is kept before the peer starts, since the script connects to it through
        // sys.argv[1] and address() hands it to tests.
        _address = line;
        // The script prints its ready line only after both connections exist, every object is
        // registered and the registry name request has returned, so once it is seen the peer can
        // be called.
        if (!_peer.start("/usr/bin/python3", {script, _address}) || !_peer.waitForLine("ready ", line)) {
            return false;
        }
        // "ready <pid> <unique name>"
        const size_t pidAt = line.find(' ') + 1;
        const size_t nameAt = line.find(' ', pidAt) + 1;
        // stol reads the digits from pidAt and stops at the space before the name.
        _pid = static_cast<pid_t>(std::stol(line.substr(pidAt)));
        _name = line.substr(nameAt);
        return true;
    }

    // The private bus's address.
    const std::string& address() const { return _address; }
    // The peer's process.
    pid_t pid() const { return _pid; }
    // The handle of one of the peer's objects ("body", "shown", ...; "nothing" names none).
    AxElement element(const std::string& name) const { return AxElement{_pid, _name, peerPath(name)}; }
    // How many calls the peer has had so far.
    size_t calls() const {
        // Counts each "call " in everything the peer has printed; only method calls print it,
        // including those to hang that never get an answer, while property reads, the registry's
        // answers and DoAction's pressed line add nothing.
        const std::string output = _peer.output();
        size_t count = 0;
        // Searching again from at + 1 moves past each match, so every printed call line counts
        // once.
        for (size_t at = output.find("call "); at != std::string::npos; at = output.find("call ", at + 1)) {
            ++count;
        }
        return count;
    }
    // Give tests the processes themselves, for instance to read the peer's output or to stop it
    // before this object goes.
    qdtest::ChildProcess& peer() { return _peer; }
    qdtest::ChildProcess& bus() { return _bus; }

private:
    // The private bus; its output carries the address that start waits for.
    qdtest::ChildProcess _bus;
    qdtest::ChildProcess _peer;
    std::string _folder;   // holds the bus socket and the script; empty when none
    std::string _address;  // empty until started
    pid_t _pid = 0;        // the peer's process; 0 until started
    std::string _name;     // the peer application's unique bus name; empty until started
};

}  // namespace platform::desktop::testing
