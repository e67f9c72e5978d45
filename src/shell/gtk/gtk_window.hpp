#pragma once

// A shell window on GTK: a top-level GtkWindow holding one WebKitWebView.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "glib/g_ptr.hpp"
#include "shell/app_context.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::shell::gtk {

struct PhysicalSize {
  int width = 0;
  int height = 0;
};
struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

/// The calls of `Window` may come from any thread; they run on the main thread. The other
/// members are for the shell itself and are called on the main thread only.
class GtkWebWindow : public Window {
 public:
  /// Creates the window from its definition around `web_view` (which it adopts); not shown yet.
  GtkWebWindow(const WindowDefinition& definition, std::span<const std::uint8_t> icon_rgba,
               WebKitWebView* web_view);
  ~GtkWebWindow() override;
  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;

  std::string label() const override { return label_; }
  Result<bool> is_focused() override;
  Result<bool> is_visible() override;
  Status show() override;
  Status hide() override;
  Status set_focusable(bool focusable) override;
  Status set_focus() override;
  Status set_always_on_top(bool on_top) override;

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_.get()); }
  WebKitWebView* web_view() const { return web_view_; }

  /// Shows the window for the first time, focused when the definition says so.
  void present_at_creation(bool focused);

  PhysicalSize inner_size() const;
  PhysicalSize outer_size() const;
  PhysicalPosition inner_position() const;
  PhysicalPosition outer_position() const;
  /// Physical pixels per logical pixel.
  int scale_factor() const;
  std::string title() const;
  bool always_on_top() const;
  bool maximized() const;
  bool minimized() const;
  bool fullscreen() const;
  bool resizable() const;
  bool decorated() const;
  /// Sets the inner size in logical pixels; the minimum size still holds.
  void set_size(double width, double height);
  /// Starts moving the window with the pointer, as a press on a title bar does.
  void start_dragging();
  /// Zooms the window, or puts it back when it is zoomed.
  void toggle_maximize();

 private:
  GdkWindowState window_state() const;

  std::string label_;
  // Our own reference: GTK drops its own when the window is destroyed.
  glib::GPtr<GtkWidget> window_;
  WebKitWebView* web_view_;
  bool has_saved_position_ = false;
  int saved_x_ = 0;
  int saved_y_ = 0;
};

}  // namespace vantorelle::shell::gtk
