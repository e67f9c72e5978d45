#include "shell/gtk/outside_destroy.hpp"

#include <atomic>
#include <utility>

#include "glib/g_ptr.hpp"

#include <gdk/gdkx.h>
// XESetWireToError and the wire form of an error; last, since it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max
// Xlib defines `Status` as a macro; ours is a type.
#undef Status

namespace vantorelle::shell::gtk {
namespace {

using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);

struct Watch {
  glib::GPtr<GdkWindow> window;  // held: it must outlive the destroy to be asked about it
  std::function<void()> on_destroyed;
};

// The process's watch, deleted with the process's static objects when it calls exit. GTK may
// still call the filter or the realize handler after that, so they find the watch through
// `watch`, which the owner clears first.
std::atomic<Watch*> watch{nullptr};
struct WatchOwner {
  ~WatchOwner() { delete watch.exchange(nullptr); }
} watch_owner;

// Read wherever Xlib unpacks an error, which need not be the main thread, for as long as the
// display is open: plain data, so they outlast every object with a destructor.
std::atomic<XID> watched_xid{0};
std::atomic<bool> seen_gone{false};
WireToError next_unpackers[256] = {};  // the unpackers in place before ours, by error code

GdkFilterReturn filter_destroy_notify(GdkXEvent* native, GdkEvent* /*event*/, gpointer /*data*/) {
  const auto* xevent = static_cast<const XEvent*>(native);
  Watch* const current = watch.load();
  // A window GTK destroyed itself is already marked destroyed when its notice arrives.
  if (current != nullptr && xevent->type == DestroyNotify &&
      xevent->xdestroywindow.window == watched_xid.load() &&
      !gdk_window_is_destroyed(current->window.get())) {
    // Until the program has ended, GTK may still draw into the window it thinks it has.
    seen_gone = true;
    current->on_destroyed();
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

// A request made between the other client's destroy and the handling of its notice fails on a
// window that is gone, and so do the requests that build on it (a picture of a pixmap that could
// not be made). Xlib reads those errors before GDK has seen the notice queued ahead of them. The
// first error that names the window as missing proves the notice is already in, and so does the
// notice itself: from then on every error is dropped here, where Xlib unpacks it, until the
// program has ended. An error handler would not do: GDK swaps in its own while one of its error
// traps is open.
Bool drop_errors_once_gone(Display* display, XErrorEvent* error, xError* wire) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == watched_xid.load()) {
    seen_gone = true;
  }
  if (seen_gone) {
    return False;
  }
  WireToError next = next_unpackers[error->error_code];
  return next == nullptr ? True : next(display, error, wire);
}

void start_watching(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  Watch* const current = watch.load();
  if (current == nullptr || current->window != nullptr || window == nullptr ||
      !GDK_IS_X11_WINDOW(window)) {
    return;
  }
  current->window = glib::new_ref(window);
  watched_xid = gdk_x11_window_get_xid(window);
  gdk_window_add_filter(nullptr, filter_destroy_notify, nullptr);
  Display* display = GDK_WINDOW_XDISPLAY(window);
  for (int code = 1; code < 256; ++code) {
    next_unpackers[code] = XESetWireToError(display, code, drop_errors_once_gone);
  }
}

}  // namespace

void on_destroyed_by_other_client(GtkWidget* toplevel, std::function<void()> on_destroyed) {
  delete watch.exchange(new Watch{nullptr, std::move(on_destroyed)});
  if (gtk_widget_get_realized(toplevel)) {
    start_watching(toplevel);
    return;
  }
  g_signal_connect(toplevel, "realize",
                   G_CALLBACK(+[](GtkWidget* widget, gpointer) { start_watching(widget); }),
                   nullptr);
}

}  // namespace vantorelle::shell::gtk
