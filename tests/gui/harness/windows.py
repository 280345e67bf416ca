"""What the window manager shows of an X window, and what another X client does with one, through the
desktop's own tools (xprop, xdotool): activating it as a click on it would, moving it to another workspace or
to every one through the window manager, showing a workspace, and withdrawing it as its client unmapping it
does; which window is active and how the window manager stacks them. The window manager carries each out on
its own time; the callers wait until state() (or workspace_of(), current_workspace()) shows it."""

import subprocess

from .scripting import CALL_TIMEOUT_S

SHOWN = "shown"
MINIMISED = "minimised"
OTHER_WORKSPACE = "on another workspace"
NOT_VIEWABLE = "not viewable"
# _NET_WM_DESKTOP of a window on every workspace.
ALL_WORKSPACES = 0xFFFFFFFF


def _run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True, timeout=CALL_TIMEOUT_S).stdout


def _numbers(window, name):
    """The numbers (windows, cardinals) of the property; empty when it is unset."""
    output = _run("xprop", *(("-root",) if window is None else ("-id", str(window))), name)
    # "NAME(WINDOW): window id # 0x1, 0x2", "NAME(CARDINAL) = 1, 2", or "NAME:  not found."
    separator = "#" if "#" in output else "="
    if separator not in output:
        return []
    return [int(item, 0) for item in output.split(separator, 1)[1].replace(",", " ").split()]


def state(window):
    """What the window manager shows of the window: one of the names above, None when it does not manage it
    (withdrawn, closed)."""
    if window not in _numbers(None, "_NET_CLIENT_LIST"):
        return None
    if "_NET_WM_STATE_HIDDEN" in _run("xprop", "-id", str(window), "_NET_WM_STATE"):
        return MINIMISED
    workspace = _numbers(window, "_NET_WM_DESKTOP")
    if workspace and workspace[0] not in (ALL_WORKSPACES, *_numbers(None, "_NET_CURRENT_DESKTOP")):
        return OTHER_WORKSPACE
    return SHOWN if "IsViewable" in _run("xwininfo", "-id", str(window)) else NOT_VIEWABLE


def shown_window(title, pid=None):
    """The X id of the one shown window of that title (of that process). The title is compared whole:
    xdotool's search pattern also finds windows that only resemble it."""
    owner = ["--pid", str(pid)] if pid is not None else []
    found = [window for window in _run("xdotool", "search", "--sync", "--onlyvisible", *owner, "--name",
                                       title).split()
             if _run("xdotool", "getwindowname", window).split("\n")[0] == title]
    if len(found) != 1:
        raise LookupError(f"{len(found)} shown windows of the title {title!r}")
    return int(found[0])


def activate(title, pid=None):
    """Activates the shown window of that title (of that process), as a click on it would; returns once it
    is active."""
    _run("xdotool", "windowactivate", "--sync", str(shown_window(title, pid)))


def active_window():
    """The X id of the window the window manager has active; 0 for none."""
    active = _numbers(None, "_NET_ACTIVE_WINDOW")
    return active[0] if active else 0


def stacking():
    """The X ids of the windows the window manager manages, bottom to top."""
    return _numbers(None, "_NET_CLIENT_LIST_STACKING")


def _ensure_workspaces(count):
    if int(_run("xdotool", "get_num_desktops")) < count:
        _run("xdotool", "set_num_desktops", str(count))


def move_to_workspace(window, workspace):
    """Asks the window manager to move the window to the workspace (0 the first), which it needs to have, or with
    ALL_WORKSPACES to show it on every one, as its "on all workspaces" does."""
    if workspace == ALL_WORKSPACES:
        _run("xdotool", "set_desktop_for_window", str(window), "-1")
        return
    _ensure_workspaces(workspace + 1)
    _run("xdotool", "set_desktop_for_window", str(window), str(workspace))


def workspace_of(window):
    """The workspace the window manager has put the window on (ALL_WORKSPACES: every one); None when unset."""
    workspace = _numbers(window, "_NET_WM_DESKTOP")
    return workspace[0] if workspace else None


def show_workspace(workspace):
    """Asks the window manager to show the workspace (0 the first), which it needs to have."""
    _ensure_workspaces(workspace + 1)
    _run("xdotool", "set_desktop", str(workspace))


def current_workspace():
    current = _numbers(None, "_NET_CURRENT_DESKTOP")
    return current[0] if current else None


def withdraw(window):
    _run("xdotool", "windowunmap", str(window))


def map_again(window):
    _run("xdotool", "windowmap", str(window))
