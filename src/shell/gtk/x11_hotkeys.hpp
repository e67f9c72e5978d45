#pragma once

// System-wide hotkeys on X11: passive key grabs on the root window, one per combination of the
// lock modifiers, and a GDK filter on the root window that reports presses and releases on the
// main thread.

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/accelerator.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::shell::gtk {

/// The X keysym of a key code the accelerator parser takes ("KeyK" gives XK_k), or nothing.
std::optional<unsigned long> keysym_for_code(std::string_view code);

/// The X modifier mask of an accelerator's modifiers: Control, Mod1 (Alt), Shift, Mod4 (Super).
unsigned int modifier_mask(const Accelerator& accelerator);

/// Every mask made of some of `lock_masks` (the empty one included), without repeats.
std::vector<unsigned int> lock_combinations(const std::vector<unsigned int>& lock_masks);

class X11Hotkeys : public HotkeyService {
 public:
  X11Hotkeys() = default;
  ~X11Hotkeys() override;
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  /// Grabs the key on the display GTK opened; fails when the key is not on the keyboard, is
  /// registered here already, or another client holds it.
  Status register_hotkey(std::string_view accelerator, Handler handler) override;
  /// Releases every grab of this service.
  Status unregister_all() override;

 private:
  struct Entry {
    std::string accelerator;
    int keycode = 0;
    unsigned int modifiers = 0;
    unsigned int ignored = 0;             // the lock modifiers, whatever their state
    std::vector<unsigned int> grabbed{};  // the masks grabbed, one per lock combination
    Handler handler;
    bool held = false;
  };

  Status register_on_main(std::string_view accelerator, Handler handler);
  Status start_listening();
  std::vector<unsigned int> lock_masks_now() const;
  void ungrab(const Entry& entry);
  // Answers whether the event was one of ours.
  bool handle_key(GdkXEvent* xevent);
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  GdkDisplay* display_ = nullptr;  // set once listening
  bool listening_ = false;
  std::vector<Entry> entries_;
};

}  // namespace vantorelle::shell::gtk
