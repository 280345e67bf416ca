// A view the popup window can show: a view controller with its widget and its frame. The popup sizes
// itself to the frame and tells the view when it appears and when it goes. Main thread only.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace app::popover {

// A view's place and size in its window, in pixels; y counts downward from the top.
struct ViewFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class PopoverView {
public:
    virtual ~PopoverView() = default;

    // The view's widget; nullptr for a controller without a view, which the popup shows at 0 x 0.
    virtual GtkWidget* view() = 0;
    virtual ViewFrame frame() const = 0;
    // The view is about to be shown in the open popup (also when it becomes current while open).
    virtual void viewWillAppear() {}
    // The popup's window of its own (no tray host), which stays shown, became the active window again.
    virtual void viewDidBecomeActive() { viewWillAppear(); }
    // The view stopped being shown: the popup closed or switched to another view.
    virtual void viewDidDisappear() {}
};

}  // namespace app::popover
