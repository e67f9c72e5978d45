#include "shell/gtk/gtk_window.hpp"

#include <gdk/gdkx.h>
// Xlib defines `Status` as a macro; ours is a type.
#undef Status

#include <algorithm>

#include "shell/gtk/main_thread.hpp"

namespace vantorelle::shell::gtk {
namespace {

void free_pixels(guchar* /*pixels*/, gpointer /*data*/) {}  // the icon's bytes are static

}  // namespace

GtkWebWindow::GtkWebWindow(const WindowDefinition& definition,
                           std::span<const std::uint8_t> icon_rgba, WebKitWebView* web_view)
    : label_(definition.label),
      window_(glib::new_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      web_view_(web_view) {
  auto* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, definition.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(definition.size.width),
                              static_cast<int>(definition.size.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(definition.min_size.width);
  hints.min_height = static_cast<int>(definition.min_size.height);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, definition.resizable);
  gtk_window_set_decorated(window, definition.decorations);
  gtk_window_set_keep_above(window, definition.always_on_top);
  if (icon_rgba.size() == static_cast<std::size_t>(WINDOW_ICON_SIDE * WINDOW_ICON_SIDE * 4)) {
    const glib::GPtr<GdkPixbuf> icon(
        gdk_pixbuf_new_from_data(icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, WINDOW_ICON_SIDE,
                                 WINDOW_ICON_SIDE, WINDOW_ICON_SIDE * 4, free_pixels, nullptr));
    gtk_window_set_icon(window, icon.get());
  }
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));
}

GtkWebWindow::~GtkWebWindow() = default;

void GtkWebWindow::present_at_creation(bool focused) {
  auto* window = GTK_WINDOW(window_.get());
  gtk_window_set_focus_on_map(window, focused);
  gtk_widget_show(window_.get());
  if (focused) {
    gtk_window_present(window);
  }
  gtk_window_set_focus_on_map(window, TRUE);
}

Result<bool> GtkWebWindow::is_focused() {
  return call_on_main([this]() -> Result<bool> {
    return static_cast<bool>(gtk_window_has_toplevel_focus(GTK_WINDOW(window_.get())));
  });
}

Result<bool> GtkWebWindow::is_visible() {
  return call_on_main([this]() -> Result<bool> {
    return static_cast<bool>(gtk_widget_get_visible(window_.get()));
  });
}

Status GtkWebWindow::show() {
  return call_on_main([this]() -> Status {
    auto* window = GTK_WINDOW(window_.get());
    if (gtk_widget_get_visible(window_.get())) {
      return {};
    }
    // Mapped again without focus, at the place it had when it was hidden.
    gtk_window_set_focus_on_map(window, FALSE);
    if (has_saved_position_) {
      gtk_window_move(window, saved_x_, saved_y_);
    }
    gtk_widget_show(window_.get());
    gtk_window_set_focus_on_map(window, TRUE);
    return {};
  });
}

Status GtkWebWindow::hide() {
  return call_on_main([this]() -> Status {
    if (gtk_widget_get_visible(window_.get())) {
      gtk_window_get_position(GTK_WINDOW(window_.get()), &saved_x_, &saved_y_);
      has_saved_position_ = true;
      gtk_widget_hide(window_.get());
    }
    return {};
  });
}

Status GtkWebWindow::set_focusable(bool focusable) {
  return call_on_main([this, focusable]() -> Status {
    gtk_window_set_accept_focus(GTK_WINDOW(window_.get()), focusable);
    return {};
  });
}

Status GtkWebWindow::set_focus() {
  return call_on_main([this]() -> Status {
    auto* window = GTK_WINDOW(window_.get());
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    if (gdk_window == nullptr) {
      return make_error("the window is not shown");
    }
    // A fresh server time, so that the window manager's focus-stealing rules let it through.
    gtk_window_present_with_time(window, gdk_x11_get_server_time(gdk_window));
    return {};
  });
}

Status GtkWebWindow::set_always_on_top(bool on_top) {
  return call_on_main([this, on_top]() -> Status {
    gtk_window_set_keep_above(GTK_WINDOW(window_.get()), on_top);
    return {};
  });
}

GdkWindowState GtkWebWindow::window_state() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  return gdk_window == nullptr ? GdkWindowState{} : gdk_window_get_state(gdk_window);
}

int GtkWebWindow::scale_factor() const {
  return gtk_widget_get_scale_factor(window_.get());
}

PhysicalSize GtkWebWindow::inner_size() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_.get()), &width, &height);
  return {width * scale_factor(), height * scale_factor()};
}

PhysicalSize GtkWebWindow::outer_size() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  if (gdk_window == nullptr) {
    return inner_size();
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  return {frame.width * scale_factor(), frame.height * scale_factor()};
}

PhysicalPosition GtkWebWindow::inner_position() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  int x = 0;
  int y = 0;
  if (gdk_window != nullptr) {
    gdk_window_get_origin(gdk_window, &x, &y);
  }
  return {x * scale_factor(), y * scale_factor()};
}

PhysicalPosition GtkWebWindow::outer_position() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  if (gdk_window == nullptr) {
    return inner_position();
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  return {frame.x * scale_factor(), frame.y * scale_factor()};
}

std::string GtkWebWindow::title() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(window_.get()));
  return title == nullptr ? std::string() : std::string(title);
}

bool GtkWebWindow::always_on_top() const {
  return window_state() & GDK_WINDOW_STATE_ABOVE;
}
bool GtkWebWindow::maximized() const {
  return window_state() & GDK_WINDOW_STATE_MAXIMIZED;
}
bool GtkWebWindow::minimized() const {
  return window_state() & GDK_WINDOW_STATE_ICONIFIED;
}
bool GtkWebWindow::fullscreen() const {
  return window_state() & GDK_WINDOW_STATE_FULLSCREEN;
}
bool GtkWebWindow::resizable() const {
  return gtk_window_get_resizable(GTK_WINDOW(window_.get()));
}
bool GtkWebWindow::decorated() const {
  return gtk_window_get_decorated(GTK_WINDOW(window_.get()));
}

void GtkWebWindow::set_size(double width, double height) {
  // The geometry hints keep the minimum; GTK and the window manager both honour them.
  gtk_window_resize(GTK_WINDOW(window_.get()), std::max(1, static_cast<int>(width + 0.5)),
                    std::max(1, static_cast<int>(height + 0.5)));
}

void GtkWebWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(window_.get());
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(window_.get()), 1, x, y, GDK_CURRENT_TIME);
}

void GtkWebWindow::toggle_maximize() {
  if (maximized()) {
    gtk_window_unmaximize(GTK_WINDOW(window_.get()));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_.get()));
  }
}

}  // namespace vantorelle::shell::gtk
