"""X11 primitives for the tests and benchmarks: window lookup and geometry through xdotool
and xwininfo, and through libX11 (ctypes) the close request a window manager sends, window state,
key grabs held the way another program holds them, whether the whole keyboard is held, and
selection ownership.

Nothing here waits; the waits are built on top of these (waiting.py).
"""

import ctypes
import ctypes.util
import re
import subprocess

_lib = ctypes.CDLL(ctypes.util.find_library("X11"))
_lib.XOpenDisplay.restype = ctypes.c_void_p
_lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_lib.XDefaultRootWindow.restype = ctypes.c_ulong
_lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_lib.XInternAtom.restype = ctypes.c_ulong
_lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_lib.XFlush.argtypes = [ctypes.c_void_p]
_lib.XKeysymToKeycode.restype = ctypes.c_ubyte
_lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_lib.XStringToKeysym.restype = ctypes.c_ulong
_lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
_lib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                          ctypes.c_int, ctypes.c_int, ctypes.c_int]
_lib.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
_lib.XGetSelectionOwner.restype = ctypes.c_ulong
_lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_lib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong]
_lib.XFree.argtypes = [ctypes.c_void_p]
_lib.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong]
_lib.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]

# Windows come and go under the tests' feet; a request about one that is already gone must not end
# the process the way Xlib's default handler does. Errors are counted instead.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_errors = [0]


@_ERROR_HANDLER
def _count_error(_display, _event):
    _errors[0] += 1
    return 0


_lib.XSetErrorHandler(_count_error)

SHIFT, CONTROL, MOD1 = 1, 4, 8
_LOCKS = (0, 2, 16, 18)  # none, Caps Lock, Num Lock, both


# --- through xdotool and xwininfo ---------------------------------------------------------------

def find_windows(name, pid=None):
    """Ids of the visible windows whose title is exactly `name` (of process `pid` when given)."""
    command = ["xdotool", "search", "--all", "--onlyvisible", "--name", "^" + re.escape(name) + "$"]
    if pid is not None:
        command[2:2] = ["--pid", str(pid)]
    result = subprocess.run(command, capture_output=True, text=True)
    return [int(line) for line in result.stdout.split()]


def geometry(window):
    """(x, y, width, height) of a window in root coordinates."""
    text = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True,
                          check=True).stdout
    field = lambda label: int(re.search(label + r":\s+(-?\d+)", text).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"))


def screen_size():
    text = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    return (int(re.search(r"Width:\s+(\d+)", text).group(1)),
            int(re.search(r"Height:\s+(\d+)", text).group(1)))


# --- through libX11 -----------------------------------------------------------------------------

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(_XEvent)]
_lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(_XWindowAttributes)]


class X:
    """One client connection to the display named by DISPLAY (or `display`)."""

    def __init__(self, display=None):
        self.lib = _lib
        self.display = _lib.XOpenDisplay(display.encode() if display else None)
        if not self.display:
            raise RuntimeError("cannot open the X display %s" % (display or "from DISPLAY"))
        self.root = _lib.XDefaultRootWindow(self.display)

    def close(self):
        """Ends the connection; the server drops every grab and selection it held."""
        if self.display:
            _lib.XCloseDisplay(self.display)
            self.display = None

    def atom(self, name):
        return _lib.XInternAtom(self.display, name.encode(), 0)

    def keycode(self, key):
        return _lib.XKeysymToKeycode(self.display, _lib.XStringToKeysym(key.encode()))

    def viewable(self, window):
        attributes = _XWindowAttributes()
        if not _lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == 2  # IsViewable

    def viewable_children(self):
        """The root's children that are on screen now (popup menus included)."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _lib.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return set()
        windows = [children[i] for i in range(count.value)]
        if children:
            _lib.XFree(children)
        return {window for window in windows if self.viewable(window)}

    def request_close(self, window):
        """Asks a window to close the way a window manager's close button does."""
        event = _XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = self.atom("WM_PROTOCOLS")
        event.client.format = 32
        event.client.data[0] = self.atom("WM_DELETE_WINDOW")
        event.client.data[1] = 0  # CurrentTime
        _lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        _lib.XSync(self.display, 0)

    def grab(self, modifiers, key):
        """Holds a combination the way another program would (SHIFT, CONTROL, MOD1 or'ed).
        Returns False when someone else holds it already."""
        errors = _errors[0]
        for locks in _LOCKS:
            _lib.XGrabKey(self.display, self.keycode(key), modifiers | locks, self.root, 0, 1, 1)
        _lib.XSync(self.display, 0)
        return _errors[0] == errors

    def ungrab(self, modifiers, key):
        for locks in _LOCKS:
            _lib.XUngrabKey(self.display, self.keycode(key), modifiers | locks, self.root)
        _lib.XSync(self.display, 0)

    def is_free(self, modifiers, key):
        """Tells whether nobody holds a combination, by grabbing it for a moment."""
        free = self.grab(modifiers, key)
        self.ungrab(modifiers, key)
        return free

    def keyboard_held_by_other(self):
        """Tells whether another client holds the whole keyboard, by trying to take it for a
        moment (a key pressed in that moment would come here: press none while asking)."""
        status = _lib.XGrabKeyboard(self.display, self.root, 0, 1, 1, 0)  # async, CurrentTime
        if status == 0:  # GrabSuccess
            _lib.XUngrabKeyboard(self.display, 0)
        _lib.XSync(self.display, 0)
        return status == 1  # AlreadyGrabbed

    def selection_owner(self, name):
        return _lib.XGetSelectionOwner(self.display, self.atom(name))

    def clear_selection(self, name):
        """Leaves a selection without owner; its last owner is told to let go of it."""
        _lib.XSetSelectionOwner(self.display, self.atom(name), 0, 0)
        _lib.XSync(self.display, 0)


def window_types(window):
    """The _NET_WM_WINDOW_TYPE names a window carries (through xprop)."""
    text = subprocess.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"],
                          capture_output=True, text=True).stdout
    return re.findall(r"_NET_WM_WINDOW_TYPE_(\w+)", text)
