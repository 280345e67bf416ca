"""A connection of the harness's own to the virtual desktop's X server, through Xlib and its SYNC extension
(ctypes; the harness has no other X binding): window properties and attributes, events sent to a window,
and the frame-synchronisation counters a client publishes. A request about a window that is gone fails
with XError instead of ending the process, as Xlib's default error handler would."""

import ctypes
import ctypes.util

_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xext = ctypes.CDLL(ctypes.util.find_library("Xext") or "libXext.so.6")

Window = Atom = XID = ctypes.c_ulong
DisplayPointer = ctypes.c_void_p

# The protocol's constants used here.
NONE = 0
CURRENT_TIME = 0
ANY_PROPERTY_TYPE = 0
SUCCESS = 0
IS_VIEWABLE = 2
EXPOSE = 12
CONFIGURE_NOTIFY = 22
CLIENT_MESSAGE = 33
EXPOSURE_MASK = 1 << 15
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
# How much of a property is read: more than any list of windows or atoms here.
PROPERTY_LONGS = 4096


class XError(RuntimeError):
    """A request the server refused, with its error code (BadWindow 3: the window is gone)."""

    def __init__(self, code, what):
        super().__init__(f"{what}: X error {code}")
        self.code = code


class _ErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", DisplayPointer), ("resourceid", XID),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", DisplayPointer), ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _Configure(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", DisplayPointer), ("event", Window), ("window", Window), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", Window), ("override_redirect", ctypes.c_int)]


class _Expose(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", DisplayPointer), ("window", Window), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int), ("count", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("configure", _Configure),
                ("expose", _Expose), ("pad", ctypes.c_long * 24)]


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", XID),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _SyncValue(ctypes.Structure):
    _fields_ = [("hi", ctypes.c_int), ("lo", ctypes.c_uint)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, DisplayPointer, ctypes.POINTER(_ErrorEvent))

_xlib.XOpenDisplay.restype = DisplayPointer
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XDefaultRootWindow.restype = Window
_xlib.XDefaultRootWindow.argtypes = [DisplayPointer]
_xlib.XSetErrorHandler.restype = ctypes.c_void_p
_xlib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_xlib.XInternAtom.restype = Atom
_xlib.XInternAtom.argtypes = [DisplayPointer, ctypes.c_char_p, ctypes.c_int]
_xlib.XGetWindowProperty.argtypes = [DisplayPointer, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                     Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
_xlib.XFree.argtypes = [ctypes.c_void_p]
_xlib.XGetWindowAttributes.argtypes = [DisplayPointer, Window, ctypes.POINTER(_Attributes)]
_xlib.XTranslateCoordinates.argtypes = [DisplayPointer, Window, Window, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(Window)]
_xlib.XSendEvent.argtypes = [DisplayPointer, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_xlib.XCreateSimpleWindow.restype = Window
_xlib.XCreateSimpleWindow.argtypes = [DisplayPointer, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_xlib.XDestroyWindow.argtypes = [DisplayPointer, Window]
_xlib.XDeleteProperty.argtypes = [DisplayPointer, Window, Atom]
_xlib.XSync.argtypes = [DisplayPointer, ctypes.c_int]
_xlib.XFlush.argtypes = [DisplayPointer]
_xext.XSyncQueryExtension.argtypes = [DisplayPointer, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_xext.XSyncInitialize.argtypes = [DisplayPointer, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_xext.XSyncQueryCounter.argtypes = [DisplayPointer, XID, ctypes.POINTER(_SyncValue)]


class XConnection:
    """One display connection, open for the life of the process. Every request is answered before the
    method returns (XSync), so that what it reads or sends is ordered with what the caller did before."""

    def __init__(self):
        self._errors = []
        # Kept referenced: Xlib calls it for as long as the process runs.
        self._handler = _ERROR_HANDLER(self._error)
        _xlib.XSetErrorHandler(self._handler)
        self._display = _xlib.XOpenDisplay(None)
        if not self._display:
            raise XError(0, "the X display could not be opened")
        self.root = _xlib.XDefaultRootWindow(self._display)
        major, minor = ctypes.c_int(), ctypes.c_int()
        if not _xext.XSyncQueryExtension(self._display, ctypes.byref(major), ctypes.byref(minor)) \
                or not _xext.XSyncInitialize(self._display, ctypes.byref(major), ctypes.byref(minor)):
            raise XError(0, "the X server has no SYNC extension")
        self._atoms = {}

    def _error(self, _display, event):
        self._errors.append(event.contents.error_code)
        return 0

    def _check(self, what):
        """Waits for the server's answers to the requests so far; XError for the first it refused."""
        _xlib.XSync(self._display, 0)
        errors, self._errors = self._errors, []
        if errors:
            raise XError(errors[0], what)

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _xlib.XInternAtom(self._display, name.encode(), 0)
        return self._atoms[name]

    def property(self, window, name):
        """The property's values as a list of numbers (32-bit formats) or bytes (8-bit); None without it."""
        kind, format_, count, after = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _xlib.XGetWindowProperty(self._display, window, self.atom(name), 0, PROPERTY_LONGS, 0,
                                          ANY_PROPERTY_TYPE, ctypes.byref(kind), ctypes.byref(format_),
                                          ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        try:
            self._check(f"reading {name} of window {window:#x}")
            if status != SUCCESS or kind.value == NONE:
                return None
            if format_.value == 8:
                return ctypes.string_at(data, count.value)
            # Xlib hands 32-bit values out as longs, sign-extended: the value is their low 32 bits.
            return [item & 0xFFFFFFFF for item in ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]]
        finally:
            if data:
                _xlib.XFree(data)

    def delete_property(self, window, name):
        _xlib.XDeleteProperty(self._display, window, self.atom(name))
        self._check(f"deleting {name} of window {window:#x}")

    def viewable(self, window):
        """Whether the window and all its ancestors are mapped; False when it is gone."""
        attributes = _Attributes()
        _xlib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes))
        try:
            self._check(f"reading window {window:#x}")
        except XError:
            return False
        return attributes.map_state == IS_VIEWABLE

    def geometry(self, window):
        """(x, y, width, height) of the window's inside, x and y on the screen."""
        attributes = _Attributes()
        _xlib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes))
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        _xlib.XTranslateCoordinates(self._display, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                    ctypes.byref(child))
        self._check(f"reading the place of window {window:#x}")
        return x.value, y.value, attributes.width, attributes.height

    def send_client_message(self, window, target, mask, message_type, values):
        """Sends a 32-bit client message about window to target, for the clients selecting mask there (no mask:
        for the window's owner)."""
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.atom(message_type)
        event.client.format = 32
        for index, value in enumerate(values):
            event.client.l[index] = value
        self._send(target, mask, event, message_type)

    def send_configure_notify(self, window, x, y, width, height):
        """Tells the window's owner its window has that place and size, as a window manager does."""
        event = _Event()
        event.configure.type = CONFIGURE_NOTIFY
        event.configure.event = event.configure.window = window
        event.configure.x, event.configure.y = x, y
        event.configure.width, event.configure.height = width, height
        self._send(window, STRUCTURE_NOTIFY_MASK, event, "ConfigureNotify")

    def send_expose(self, window, width, height):
        """Tells the window's owner that all of its window needs drawing."""
        event = _Event()
        event.expose.type = EXPOSE
        event.expose.window = window
        event.expose.width, event.expose.height = width, height
        self._send(window, EXPOSURE_MASK, event, "Expose")

    def _send(self, target, mask, event, what):
        _xlib.XSendEvent(self._display, target, 0, mask, ctypes.byref(event))
        self._check(f"sending {what} to window {target:#x}")

    def counter(self, counter):
        """The SYNC counter's value."""
        value = _SyncValue()
        _xext.XSyncQueryCounter(self._display, counter, ctypes.byref(value))
        self._check(f"reading counter {counter:#x}")
        return (value.hi << 32) | value.lo

    def create_window(self):
        """A new unmapped 1x1 window of the root's; destroy_window ends it."""
        window = _xlib.XCreateSimpleWindow(self._display, self.root, 0, 0, 1, 1, 0, 0, 0)
        self._check("creating a window")
        return window

    def destroy_window(self, window):
        _xlib.XDestroyWindow(self._display, window)
        self._check(f"destroying window {window:#x}")
