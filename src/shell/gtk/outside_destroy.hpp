#pragma once

// Another X client may destroy a window of ours outright (`xdotool windowclose` does) instead of
// asking the window manager to close it. GTK then tears the widgets down over a dead X window:
// it logs assertions, and a drawing request that reaches the server after the destroy answers an
// X error, which GDK's default handler turns into exit status 1.

#include <gtk/gtk.h>

#include <functional>

namespace vantorelle::shell::gtk {

/// Calls `on_destroyed` (main thread) as soon as the X server reports that another client
/// destroyed `toplevel`'s X window; GTK never sees that report, so it does not tear the widgets
/// down. `on_destroyed` is expected to end the program (leaving the main loop will do). The X
/// errors that the destroy causes, before its report is handled and after, are dropped instead
/// of ending the program. Call once, after gtk_init; the watch lasts for the rest of the
/// process.
void on_destroyed_by_other_client(GtkWidget* toplevel, std::function<void()> on_destroyed);

}  // namespace vantorelle::shell::gtk
