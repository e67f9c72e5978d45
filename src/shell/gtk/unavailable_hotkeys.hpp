#pragma once

// A hotkey service that registers nothing: every registration fails with a clear text. The
// shell's service when the builder was given none (the program gives it the X11 one).

#include "shell/app_handle.hpp"

namespace vantorelle::shell::gtk {

class UnavailableHotkeys : public HotkeyService {
 public:
  Status register_hotkey(std::string_view /*accelerator*/, Handler /*handler*/) override {
    return make_error("system-wide hotkeys are not available in this shell");
  }
  Status unregister_all() override { return {}; }
};

}  // namespace vantorelle::shell::gtk
