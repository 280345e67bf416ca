// One toplevel window (or a menu) that its owner keeps between uses: made at the first use, forgotten as
// soon as the toolkit destroys it, made again at the next use. The toolkit destroys a window by itself when
// another X client destroys it (OutsideDestroy, which every holder starts), and every pointer into that
// window must go then. The holder keeps one reference to the widget, so what it hands out stays valid
// memory until it has heard the "destroy" signal, and it tells its owner through gone while the widget's
// children are still in it: the owner drops its pointers into it there, or takes out the widgets it keeps
// for the next window.
//
// Owned by the widget's owner, whose make and gone it calls; make must not reach the holder again, while
// gone may (a get() there makes the next widget at once). Main thread only, after the toolkit is set up.
#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace app::ui {

class HeldWindow {
public:
    // Builds the widget; the holder takes it over (a floating reference is sunk).
    using Make = std::function<GtkWidget*()>;
    // The widget is being destroyed, from outside or by destroy(): the holder has forgotten it already,
    // and its children are still in it.
    using Gone = std::function<void(GtkWidget* widget)>;

    HeldWindow(Make make, Gone gone);
    // Destroys the widget, when there is one, without telling gone: its owner is going too.
    ~HeldWindow();
    HeldWindow(const HeldWindow&) = delete;
    HeldWindow& operator=(const HeldWindow&) = delete;

    // The widget, made now when there is none.
    GtkWidget* get();
    // The widget; nullptr when there is none.
    GtkWidget* find() const { return widget_; }
    // Destroys the widget, when there is one; gone hears of it as of any destruction.
    void destroy();

private:
    static void onDestroy(GtkWidget* widget, HeldWindow* self);

    const Make make_;
    const Gone gone_;
    GtkWidget* widget_ = nullptr;  // one reference owned; nullptr when there is none
};

}  // namespace app::ui
