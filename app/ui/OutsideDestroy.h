// Makes the destruction of one of the program's toplevel windows by another X client (XDestroyWindow, as
// `xdotool windowclose` does) end the window as the program's own destroy would. Left to the toolkit, such a
// window is marked gone before its widgets are taken down: GDK warns that it was "unexpectedly destroyed",
// widgets still animating read a frame clock that no longer exists (criticals), and requests the teardown
// still sends for the dead X window end the program with an X error. Here the window's unmap or its
// DestroyNotify, whichever comes first, is seen before GDK handles it: once the X server confirms that the
// window is gone, the toplevel widget is destroyed while GDK still has it whole, with the X errors of the
// requests for the dead window ignored, so that the toolkit's "destroy" signal reaches every holder
// (HeldWindow) and GDK afterwards takes the notice as the end of a destroy of its own. Requests the program
// sent for the window before it learnt of its end fail, and so do those that used the pixmaps and pictures
// the server could not make on it or freed with it: from the first sign of the death (an error about a
// window GDK still has, or the window's notice) until the destruction is handled, those failures are
// expected and ignored instead of ending the program; any other X error still goes to GDK.
//
// Process-wide, for the default display when it is an X11 one (nothing on other backends, where no other
// client can destroy the program's windows). Main thread only, after the toolkit is set up.
#pragma once

namespace app::ui {

class OutsideDestroy {
public:
    // Starts watching; later calls do nothing. Each window destroyed from outside writes one log line with
    // its title.
    static void watch();
};

}  // namespace app::ui
