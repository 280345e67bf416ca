"""What the stand-in's tests need of X directly: key presses through XTest, as the application sends
them, and the window class of the managed windows."""

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetAtomName.restype = ctypes.c_void_p
_x11.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

_ANY_PROPERTY_TYPE = 0


class Display:
    def __init__(self):
        self._display = _x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display")

    def close(self):
        _x11.XCloseDisplay(self._display)

    def press(self, *keysyms):
        """Presses the keys in order, then releases them in reverse, as a shortcut is typed."""
        codes = [_x11.XKeysymToKeycode(self._display, _x11.XStringToKeysym(name.encode())) for name in keysyms]
        for code in codes:
            _xtst.XTestFakeKeyEvent(self._display, code, True, 0)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self._display, code, False, 0)
        _x11.XSync(self._display, False)

    def _property(self, window, name):
        atom = _x11.XInternAtom(self._display, name.encode(), False)
        kind, size, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x11.XGetWindowProperty(self._display, window, atom, 0, 1 << 16, False, _ANY_PROPERTY_TYPE,
                                   ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count), ctypes.byref(left),
                                   ctypes.byref(data)) != 0 or not data:
            return None, 0, 0
        try:
            unit = {8: ctypes.c_ubyte, 16: ctypes.c_short, 32: ctypes.c_ulong}[size.value]
            return bytes(ctypes.cast(data, ctypes.POINTER(unit * count.value)).contents), size.value, count.value
        finally:
            _x11.XFree(data)

    def _atoms(self, window, name):
        raw, _, count = self._property(window, name)
        names = []
        for atom in (ctypes.c_ulong * count).from_buffer_copy(raw) if raw else []:
            text = _x11.XGetAtomName(self._display, atom)
            names.append(ctypes.string_at(text).decode())
            _x11.XFree(text)
        return names

    def windows(self):
        """The managed windows, in the order the manager lists them: per window the (instance, class) pair
        of WM_CLASS, its types (_NET_WM_WINDOW_TYPE) and its states (_NET_WM_STATE), as atom names."""
        raw, _, count = self._property(_x11.XDefaultRootWindow(self._display), "_NET_CLIENT_LIST")
        windows = []
        for window in (ctypes.c_ulong * count).from_buffer_copy(raw) if raw else []:
            text, _, _ = self._property(window, "WM_CLASS")
            parts = (text or b"").split(b"\0")
            window_class = (parts[0].decode(), parts[1].decode() if len(parts) > 1 else "")
            windows.append((window_class, self._atoms(window, "_NET_WM_WINDOW_TYPE"),
                            self._atoms(window, "_NET_WM_STATE")))
        return windows
